#include "repl/input_box.hpp"

#include <algorithm>
#include <utility>

namespace dovrel::repl {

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
  pos = dir == Direction::Up ? std::max(pos - 1, 0) : std::min(pos + 1, n);
  if (pos == n) {
    input.Reset();
  } else {
    input.SetValue(entries[static_cast<size_t>(pos)]);
    input.CursorEnd();
  }
  ResizeInput(input);
}

}  // namespace dovrel::repl
