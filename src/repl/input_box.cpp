/*
 * Applies the keys that act on the input as a whole: browsing, the history search and the double
 * ctrl+c. Browsing and the search share one list of entries, and a taken match sets the browsing
 * position. The paths here that replace or clear the text call ResizeInput afterwards, since the
 * height does not follow by itself.
 */
#include "repl/input_box.hpp"

#include <algorithm>
#include <utility>

#include "style/style.hpp"

namespace dovrel::repl {
namespace {

constexpr auto kQuitWindow = std::chrono::seconds(2);

}  // namespace

void ResizeInput(widget::Input& input) { input.SetHeight(std::clamp(input.LineCount(), 1, 8)); }

void InputHistory::Load(std::vector<std::string> earlier) {
  entries = std::move(earlier);
  pos = static_cast<int>(entries.size());
}

void InputHistory::Add(std::string text) {
  entries.push_back(std::move(text));
  pos = static_cast<int>(entries.size());
}

void InputHistory::Browse(Direction dir, widget::Input& input) {
  const int n = static_cast<int>(entries.size());
  // With 3 entries pos runs from 0 to 3: up at 0 stays on the oldest, down from 2 reaches 3, the
  // empty input.
  pos = dir == Direction::Up ? std::max(pos - 1, 0) : std::min(pos + 1, n);
  if (pos == n) {
    input.Reset();
  } else {
    input.SetValue(entries[static_cast<size_t>(pos)]);
    input.CursorEnd();
  }
  ResizeInput(input);
}

void Typing::OpenSearch() {
  if (!history.entries.empty()) search = HistorySearch::Open(history.entries);
}

void Typing::OnSearchKey(const runtime::KeyMsg& key, widget::Input& input) {
  switch (search->OnKey(key, history.entries)) {
    case HistorySearch::Step::Searching:
      return;
    case HistorySearch::Step::Take:
      input.SetValue(history.entries[static_cast<size_t>(search->match)]);
      // Up and down go on from the entry taken.
      history.pos = search->match;
      ResizeInput(input);
      break;
    case HistorySearch::Step::Cancel:
      break;
  }
  search.reset();
}

Typing::CtrlC Typing::OnCtrlC(widget::Input& input, TimePoint now) {
  if (!input.Value().empty()) {
    input.Reset();
    ResizeInput(input);
    return CtrlC::Cleared;
  }
  // Zero means not armed; a press 2 seconds or more after the last one arms again instead of
  // quitting.
  if (quit_armed_at != TimePoint{} && now - quit_armed_at < kQuitWindow) return CtrlC::Quit;
  quit_armed_at = now;
  return CtrlC::Armed;
}

std::string Typing::InputBox(const widget::Input& input, bool dimmed, const ui::Styles& s, int width) const {
  return style::Style()
      .RoundedBorder()
      .BorderForeground(dimmed ? s.theme.subtle : s.theme.secondary)
      .Padding(0, 1)
      .Width(std::max(10, width - 4))
      .Render(ahead.queued.empty() ? input.View() : ahead.Line(s, std::max(10, width - 6)) + "\n" + input.View());
}

}  // namespace dovrel::repl
