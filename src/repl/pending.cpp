// TEMPORARY stand-ins for the palette, attachments, menus, compaction and
// the usage card, which arrive in their own files (palette.cpp,
// attachments.cpp, menu.cpp, compact.cpp, cards.cpp). Each one does the
// least harmful thing: no entries, no attachments, no menu, no card.
// Delete this file when those land.
#include "repl/model.hpp"

namespace dovrel::repl {

std::vector<suggestion> model::suggestions() { return {}; }

void model::applySuggestion(const suggestion&) {}

std::string model::paletteView(const std::vector<suggestion>&) const { return {}; }

expansion model::expandFiles(std::string_view text) { return {std::string(text), {}}; }

runtime::Cmd model::onMenuKey(const runtime::KeyMsg&) { return closeMenu(); }

std::string model::menuView() const { return {}; }

runtime::Cmd model::cmdMenu(std::string_view) { return {}; }

runtime::Cmd model::cmdModel(std::string_view) { return {}; }

void model::onCompact(std::string, std::optional<Error>) { compacting = false; }

std::string model::usageCard() const { return {}; }

}  // namespace dovrel::repl
