/*
 * Keeps requests in a first-in, first-out queue beside a flag that holds it back. Once a stop
 * raises the flag, Next gives nothing until Resume sends one request or Clear empties the queue.
 */
#include "repl/type_ahead.hpp"

#include <fmt/format.h>

#include "repl/input_box.hpp"
#include "repl/strings.hpp"
#include "style/style.hpp"

namespace dovrel::repl {

void TypeAhead::Queue(widget::Input& input) {
  const std::string text(TrimSpace(input.Value()));
  if (text.empty()) return;
  queued.push_back(text);
  input.Reset();
  ResizeInput(input);
}

std::optional<std::string> TypeAhead::Next(bool stopped) {
  // A stop with nothing queued leaves the flag down, so a request queued later is not held back by
  // it.
  if (stopped && !queued.empty()) waiting = true;
  if (waiting || queued.empty()) return std::nullopt;
  std::string next = std::move(queued.front());
  queued.pop_front();
  return next;
}

std::optional<std::string> TypeAhead::Resume() {
  if (!waiting || queued.empty()) return std::nullopt;
  // Lowered before the call, since Next returns nothing while it is set; the requests behind this
  // one then flow again as answers end.
  waiting = false;
  return Next(false);
}

bool TypeAhead::Clear() {
  const bool had = !queued.empty();
  queued.clear();
  waiting = false;
  return had;
}

std::string TypeAhead::Line(const ui::Styles& s, int width) const {
  if (queued.empty()) return "";
  std::string first = style::Sanitize(queued.front(), false);
  if (queued.size() > 1) first += fmt::format(" (+{} more)", queued.size() - 1);
  const std::string what = waiting ? "queued, waiting · enter sends it · esc drops the queue: "
                                   : "queued for after this answer · esc twice drops it: ";
  return style::Shorten(s.muted.Render(what) + s.text.Render(first), std::max(width, 1));
}

}  // namespace dovrel::repl
