// Key bindings of the chat screen: menu first, then the palette, then the
// screen's own keys; everything else edits the input.
#include <algorithm>
#include <chrono>

#include "repl/model.hpp"
#include "runtime/key_decoder.hpp"

namespace dovrel::repl {
namespace {

constexpr auto kQuitWindow = std::chrono::seconds(2);

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

runtime::Cmd Model::OnKey(const runtime::KeyMsg& key) {
  // No alt+character is bound here but the input's own: any other is esc
  // pressed just before the character, both in one read ("esc /exit").
  if (!input.Keys.Binds(key.key)) {
    if (const auto keys = runtime::SplitEscPrefix(key)) return runtime::Batch({OnKey((*keys)[0]), OnKey((*keys)[1])});
  }
  if (menu) return OnMenuKey(key);
  if (search) return OnSearchKey(key);

  // The palette as the last update left it: the input has not changed since.
  if (!streaming && !palette.empty()) {
    if (auto handled = OnPaletteKey(key, palette)) return *handled;
  }

  const std::string& k = key.key;
  if (k == "enter") return Submit();
  if (k == "esc") {
    CancelTurn();
    return {};
  }
  if (k == "ctrl+c") return OnCtrlC();
  if (k == "f2") return streaming ? runtime::Cmd{} : CmdMenu("");
  if (k == "f3" || k == "ctrl+t") return streaming ? runtime::Cmd{} : CmdModel("");
  if (k == "ctrl+r") {
    if (!streaming && !input_hist.empty()) search = HistorySearch::Open(input_hist);
    return {};
  }
  if ((k == "up" || k == "down") && input.LineCount() <= 1 && !input_hist.empty()) {
    BrowseHistory(k == "up" ? Direction::Up : Direction::Down);
    return {};
  }

  // Only keys that reach the input disarm the double ctrl+c.
  quit_armed_at = {};
  suggest_pos = 0;
  input.Update(key);
  ResizeInput();
  return {};
}

std::optional<runtime::Cmd> Model::OnPaletteKey(const runtime::KeyMsg& key,
                                                const std::vector<Suggestion>& entries) {
  const int n = static_cast<int>(entries.size());
  const std::string& k = key.key;
  if (k == "up") {
    suggest_pos = (suggest_pos - 1 + n) % n;
    return runtime::Cmd{};
  }
  if (k == "down") {
    suggest_pos = (suggest_pos + 1) % n;
    return runtime::Cmd{};
  }
  const Suggestion& chosen = entries[static_cast<size_t>(suggest_pos)];
  if (k == "tab") {
    ApplySuggestion(chosen);
    return runtime::Cmd{};
  }
  if (k == "enter") {
    if (StartsWith(chosen.insert, "/")) {
      input.SetValue(chosen.insert);
      return Submit();
    }
    ApplySuggestion(chosen);
    return runtime::Cmd{};
  }
  if (k == "esc") {
    input.Reset();
    ResizeInput();
    return runtime::Cmd{};
  }
  return std::nullopt;
}

runtime::Cmd Model::OnCtrlC() {
  if (streaming) {
    CancelTurn();
    return {};
  }
  if (!input.Value().empty()) {
    input.Reset();
    ResizeInput();
    return {};
  }
  ReadClock();
  if (quit_armed_at != Clock::time_point{} && now - quit_armed_at < kQuitWindow) return runtime::Quit();
  quit_armed_at = now;
  notice = s.Muted.Render("press ctrl+c again to exit");
  return {};
}

runtime::Cmd Model::OnSearchKey(const runtime::KeyMsg& key) {
  switch (search->OnKey(key, input_hist)) {
    case HistorySearch::Step::Searching:
      return {};
    case HistorySearch::Step::Take:
      input.SetValue(input_hist[static_cast<size_t>(search->match)]);
      hist_pos = search->match;
      ResizeInput();
      break;
    case HistorySearch::Step::Cancel:
      break;
  }
  search.reset();
  return {};
}

void Model::BrowseHistory(Direction dir) {
  const int n = static_cast<int>(input_hist.size());
  hist_pos = dir == Direction::Up ? std::max(hist_pos - 1, 0) : std::min(hist_pos + 1, n);
  if (hist_pos == n) {
    input.Reset();
  } else {
    input.SetValue(input_hist[static_cast<size_t>(hist_pos)]);
    input.CursorEnd();
  }
  ResizeInput();
}

}  // namespace dovrel::repl
