// The command palette: completions for a slash command being typed, or for
// the "@file" word under construction, drawn above the input box. The
// entries are computed from the input once per update and kept for the keys
// and views until the next.
#include "repl/palette.hpp"

#include <algorithm>

#include "repl/attachments.hpp"
#include "repl/commands.hpp"
#include "style/style.hpp"

namespace dovrel::repl {
namespace {

constexpr size_t kMaxFileEntries = 50;
constexpr int kWindow = 8;

/// A partial command word: "/" first, no space or line break anywhere.
bool CommandMode(std::string_view value) {
  return value.starts_with('/') && value.find_first_of(" \n") == std::string_view::npos;
}

}  // namespace

bool WantsFiles(std::string_view value) { return !CommandMode(value) && LastWord(value).starts_with('@'); }

std::vector<Suggestion> Palette::Suggestions(std::string_view value) const {
  std::vector<Suggestion> out;
  if (CommandMode(value)) {
    for (const repl::Command& c : Commands()) {
      if (c.name.starts_with(value)) out.push_back({c.name, c.name, c.help});
    }
    return out;
  }
  if (!WantsFiles(value) || !files) return out;
  const std::string query = style::Lower(LastWord(value).substr(1));
  for (const std::string& path : *files) {
    if (style::Lower(path).find(query) == std::string::npos) continue;
    out.push_back({"@" + path, style::Sanitize("@" + path, false), ""});
    if (out.size() == kMaxFileEntries) break;
  }
  return out;
}

runtime::Cmd Palette::Sync(std::string_view value, bool hidden, const std::string& cwd,
                           const std::function<std::vector<std::string>(std::string_view)>& list) {
  entries.clear();
  if (hidden) return {};
  entries = Suggestions(value);
  if (!entries.empty()) pos = std::min(pos, static_cast<int>(entries.size()) - 1);
  if (files || listing_files || !WantsFiles(value)) return {};
  listing_files = true;
  return [list, cwd]() -> runtime::Msg { return FilesMsg{cwd, list(cwd)}; };
}

void Palette::OnFiles(const FilesMsg& listed, const std::string& cwd) {
  listing_files = false;
  // A list of the folder left by /cd meanwhile is stale: the next "@" lists the new one.
  if (listed.cwd == cwd) files = listed.files;
}

std::optional<PaletteKey> Palette::OnKey(const runtime::KeyMsg& key, widget::Input& input) {
  const int n = static_cast<int>(entries.size());
  const std::string& k = key.key;
  if (k == "up") {
    pos = (pos - 1 + n) % n;
    return PaletteKey::Handled;
  }
  if (k == "down") {
    pos = (pos + 1) % n;
    return PaletteKey::Handled;
  }
  // A copy: applying it changes nothing of the entries until the next update.
  const Suggestion chosen = entries[static_cast<size_t>(pos)];
  if (k == "tab") {
    Apply(chosen, input);
    return PaletteKey::Handled;
  }
  if (k == "enter") {
    if (chosen.insert.starts_with('/')) {
      input.SetValue(chosen.insert);
      return PaletteKey::Submit;
    }
    Apply(chosen, input);
    return PaletteKey::Handled;
  }
  if (k == "esc") {
    input.Reset();
    ResizeInput(input);
    return PaletteKey::Handled;
  }
  return std::nullopt;
}

void Palette::Apply(const Suggestion& entry, widget::Input& input) {
  const std::string& value = input.Value();
  const std::string kept = CommandMode(value) ? "" : value.substr(0, value.size() - LastWord(value).size());
  input.SetValue(kept + entry.insert + " ");  // the cursor goes to the end
  pos = 0;
  ResizeInput(input);
}

std::string Palette::View(const std::vector<Suggestion>& shown, const ui::Styles& s) const {
  const int n = static_cast<int>(shown.size());
  const int first = pos < kWindow ? 0 : pos - (kWindow - 1);
  const int last = std::min(first + kWindow, n);
  int label_width = 0;
  for (int i = first; i < last; ++i) {
    label_width = std::max(label_width, style::StringWidth(shown[static_cast<size_t>(i)].label));
  }
  std::vector<std::string> lines;
  for (int i = first; i < last; ++i) {
    const Suggestion& e = shown[static_cast<size_t>(i)];
    std::string line =
        i == pos ? s.Primary.Render("❯ ") + s.Primary.Bold().Render(e.label) : "  " + s.Text.Render(e.label);
    line += std::string(static_cast<size_t>(label_width - style::StringWidth(e.label) + 2), ' ');
    line += s.Muted.Render(e.desc);
    lines.push_back(std::move(line));
  }
  if (last < n) lines.push_back(s.Subtle.Render("  … " + std::to_string(n - last) + " more"));
  lines.push_back(s.Subtle.Render("  tab complete  ·  ↑↓ choose"));
  std::string out;
  for (const auto& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

}  // namespace dovrel::repl
