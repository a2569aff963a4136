// The command palette: completions for a slash command being typed, or for
// the "@file" word under construction, drawn above the input box. The
// entries are computed from the input once per update and kept for the keys
// and views until the next.
#include "repl/palette.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "platform/files.hpp"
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

runtime::Cmd Palette::Sync(std::string_view value, bool hidden, const std::string& cwd, const Services& services) {
  entries.clear();
  if (hidden) return {};
  entries = Suggestions(value);
  if (!entries.empty()) pos = std::min(pos, static_cast<int>(entries.size()) - 1);
  if (files || listing_files || !WantsFiles(value)) return {};
  // The walk ahead is the walk this would start: its end lists the files.
  if (walking_ahead == cwd) return {};
  listing_files = true;
  std::shared_ptr<const WalkAhead> walk = ahead.cwd == cwd ? std::move(ahead.walk) : nullptr;
  ahead = {};
  return [walk, cwd, list = services.files, current = services.still_current]() -> runtime::Msg {
    // Only a walk that a walk now would repeat name for name is taken.
    if (walk && current(*walk)) return FilesMsg{cwd, walk->files};
    return FilesMsg{cwd, list(cwd)};
  };
}

void Palette::OnFiles(const FilesMsg& listed, const std::string& cwd) {
  listing_files = false;
  // A list of the folder left by /cd meanwhile is stale: the next "@" lists the new one.
  if (listed.cwd == cwd) files = listed.files;
}

runtime::Cmd Palette::WalkAheadSoon(const std::string& cwd) {
  return runtime::Tick(kWalkAheadAfter, [cwd](auto) -> runtime::Msg { return WalkAheadMsg{cwd}; });
}

runtime::Cmd Palette::OnWalkAhead(const WalkAheadMsg& due, const std::string& cwd, const Services& services) {
  if (due.cwd != cwd || files || listing_files || walking_ahead || ahead.walk) return {};
  walking_ahead = cwd;
  return [cwd, walk = services.walk_ahead]() -> runtime::Msg {
    return WalkedAheadMsg{cwd, std::make_shared<const WalkAhead>(walk(cwd))};
  };
}

runtime::Cmd Palette::OnWalkedAhead(const WalkedAheadMsg& walked, const std::string& cwd) {
  walking_ahead.reset();
  // /cd came meanwhile: the new folder's walk waited for this one.
  if (walked.cwd != cwd) return runtime::Emit(WalkAheadMsg{cwd});
  if (files) return {};
  if (walked.walk->settled) {
    ahead = walked;
    return {};
  }
  if (std::exchange(walked_again, true)) return {};
  // Stamps taken after the folder has been left alone for this long can tell.
  return runtime::Tick(platform::kStampFresh, [cwd](auto) -> runtime::Msg { return WalkAheadMsg{cwd}; });
}

runtime::Cmd Palette::ForgetFiles(const std::string& cwd) {
  files.reset();
  ahead = {};
  walked_again = false;
  return runtime::Emit(WalkAheadMsg{cwd});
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
        i == pos ? s.primary.Render("❯ ") + s.primary.Bold().Render(e.label) : "  " + s.text.Render(e.label);
    line += std::string(static_cast<size_t>(label_width - style::StringWidth(e.label) + 2), ' ');
    line += s.muted.Render(e.desc);
    lines.push_back(std::move(line));
  }
  if (last < n) lines.push_back(s.subtle.Render("  … " + std::to_string(n - last) + " more"));
  lines.push_back(s.subtle.Render("  tab complete  ·  ↑↓ choose"));
  std::string out;
  for (const auto& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

}  // namespace dovrel::repl
