// The command table and its dispatcher.
#include "repl/commands.hpp"

#include "repl/model.hpp"

namespace dovrel::repl {
namespace {

std::string_view trim(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(blanks);
  // For blank text, substr below would get npos as its start and throw.
  if (first == std::string_view::npos) return {};
  // For "  /exit " first is 2 and the last non-blank is 6, giving length 5.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::vector<command> buildCommands() {
  return {
      {"/retry", "", "regenerate the last answer",
       [](model& m, std::string_view arg) { return m.cmdRetry(arg); }},
      {"/exit", "", "quit Dovrel", [](model&, std::string_view) { return runtime::Quit(); }},
  };
}

}  // namespace

const std::vector<command>& commands() {
  // Built on the first call and kept, so references to its entries stay valid.
  static const std::vector<command> table = buildCommands();
  return table;
}

runtime::Cmd model::command(std::string_view line) {
  line = trim(line);
  // Only a space separates the name from its argument.
  const auto cut = line.find(' ');
  // With no space, cut is npos and the name is the whole line. "/retry  now" gives "/retry" and
  // "now".
  const std::string_view name = line.substr(0, cut);
  const std::string_view arg = cut == std::string_view::npos ? std::string_view{} : trim(line.substr(cut + 1));
  for (const repl::command& c : commands()) {
    // The match is exact, so "/Exit" or a prefix falls through to the notice.
    if (c.name == name) return c.run(*this, arg);
  }
  notice = s.Warning.Render("unknown command " + std::string(name)) + s.Muted.Render(" · type / to see all");
  return {};
}

}  // namespace dovrel::repl
