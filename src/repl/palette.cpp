// The command palette: completions for a slash command being typed, or for
// the "@file" word under construction, drawn above the input box. Entries
// are computed from the input every time they are needed, never stored.
#include <algorithm>

#include "repl/attachments.hpp"
#include "repl/commands.hpp"
#include "repl/model.hpp"
#include "repl/strings.hpp"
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

std::vector<Suggestion> Model::Suggestions() const {
  const std::string& value = input.Value();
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

void Model::ApplySuggestion(const Suggestion& entry) {
  const std::string& value = input.Value();
  const std::string kept = CommandMode(value) ? "" : value.substr(0, value.size() - LastWord(value).size());
  input.SetValue(kept + entry.insert + " ");  // the cursor goes to the end
  suggest_pos = 0;
  ResizeInput();
}

std::string Model::PaletteView(const std::vector<Suggestion>& entries) const {
  const int n = static_cast<int>(entries.size());
  const int first = suggest_pos < kWindow ? 0 : suggest_pos - (kWindow - 1);
  const int last = std::min(first + kWindow, n);
  int label_width = 0;
  for (int i = first; i < last; ++i) {
    label_width = std::max(label_width, style::StringWidth(entries[static_cast<size_t>(i)].label));
  }
  std::vector<std::string> lines;
  for (int i = first; i < last; ++i) {
    const Suggestion& e = entries[static_cast<size_t>(i)];
    std::string line = i == suggest_pos ? s.Primary.Render("❯ ") + s.Primary.Bold().Render(e.label)
                                       : "  " + s.Text.Render(e.label);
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
