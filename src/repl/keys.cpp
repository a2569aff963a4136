// Key bindings of the chat screen: menu first, then the palette, then the
// screen's own keys; everything else edits the input.
#include <algorithm>
#include <chrono>

#include "repl/model.hpp"

namespace dovrel::repl {
namespace {

constexpr auto kQuitWindow = std::chrono::seconds(2);

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

runtime::Cmd model::onKey(const runtime::KeyMsg& key) {
  if (menu) return onMenuKey(key);

  if (!streaming) {
    const std::vector<suggestion> entries = suggestions();
    if (!entries.empty()) {
      suggestPos = std::min(suggestPos, static_cast<int>(entries.size()) - 1);
      if (auto handled = onPaletteKey(key, entries)) return *handled;
    }
  }

  const std::string& k = key.key;
  if (k == "enter") return submit();
  if (k == "esc") {
    if (streaming && cancel) cancel();
    return {};
  }
  if (k == "ctrl+c") return onCtrlC();
  if (k == "f2") return streaming ? runtime::Cmd{} : cmdMenu("");
  if (k == "f3" || k == "ctrl+t") return streaming ? runtime::Cmd{} : cmdModel("");
  if ((k == "up" || k == "down") && input.LineCount() <= 1 && !inputHist.empty()) {
    browseHistory(k == "up" ? direction::up : direction::down);
    return {};
  }

  // Only keys that reach the input disarm the double ctrl+c.
  quitArmedAt = {};
  suggestPos = 0;
  runtime::Cmd cmd = toWidget(key);
  resizeInput();
  return cmd;
}

std::optional<runtime::Cmd> model::onPaletteKey(const runtime::KeyMsg& key,
                                                const std::vector<suggestion>& entries) {
  const int n = static_cast<int>(entries.size());
  const std::string& k = key.key;
  if (k == "up") {
    suggestPos = (suggestPos - 1 + n) % n;
    return runtime::Cmd{};
  }
  if (k == "down") {
    suggestPos = (suggestPos + 1) % n;
    return runtime::Cmd{};
  }
  const suggestion& chosen = entries[static_cast<size_t>(suggestPos)];
  if (k == "tab") {
    applySuggestion(chosen);
    return runtime::Cmd{};
  }
  if (k == "enter") {
    if (startsWith(chosen.insert, "/")) {
      input.SetValue(chosen.insert);
      return submit();
    }
    applySuggestion(chosen);
    return runtime::Cmd{};
  }
  if (k == "esc") {
    input.Reset();
    resizeInput();
    return runtime::Cmd{};
  }
  return std::nullopt;
}

runtime::Cmd model::onCtrlC() {
  if (streaming) {
    if (cancel) cancel();
    return {};
  }
  if (!input.Value().empty()) {
    input.Reset();
    resizeInput();
    return {};
  }
  const auto now = Clock::now();
  if (quitArmedAt != Clock::time_point{} && now - quitArmedAt < kQuitWindow) return runtime::Quit();
  quitArmedAt = now;
  notice = s.Muted.Render("press ctrl+c again to exit");
  return {};
}

void model::browseHistory(direction dir) {
  const int n = static_cast<int>(inputHist.size());
  histPos = dir == direction::up ? std::max(histPos - 1, 0) : std::min(histPos + 1, n);
  if (histPos == n) {
    input.Reset();
  } else {
    input.SetValue(inputHist[static_cast<size_t>(histPos)]);
    input.CursorEnd();
  }
  resizeInput();
}

}  // namespace dovrel::repl
