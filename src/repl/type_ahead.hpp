// Typing ahead while an answer streams (the `type_ahead` setting): the
// input stays editable, enter queues what it holds, and as each answer ends
// the next queued request is sent as if typed then. An answer stopped by
// esc or ctrl+c, or one that failed, sends nothing: the queue waits, enter
// on an empty input sends its next request, and esc clears it.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "ui/styles.hpp"
#include "widget/input.hpp"

namespace dovrel::repl {

struct TypeAhead {
  /// Queues the input's text (nothing for a blank one) and empties the input.
  void Queue(widget::Input& input);
  /// The request to send now that an answer ended (`stopped` when esc,
  /// ctrl+c or a failure ended it): the next queued one unless the queue waits.
  std::optional<std::string> Next(bool stopped);
  /// The next request of a waiting queue, for enter on an empty input.
  std::optional<std::string> Resume();
  /// esc: empties the queue; false when it was empty.
  bool Clear();
  /// The line the input box shows over the input while requests wait; "".
  std::string Line(const ui::Styles& s, int width) const;

  bool enabled = false;
  std::deque<std::string> queued;
  bool waiting = false;  // the last answer was stopped: nothing is sent on its own
};

}  // namespace dovrel::repl
