// The one-shot task: `dovrel` followed by words answers them once on
// standard output and exits, with no start-up screen and no chat screen.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/env.hpp"
#include "cli/rendered_answer.hpp"
#include "client/client.hpp"
#include "core/context.hpp"
#include "core/error.hpp"

namespace dovrel::cli {

/// Where the answer text goes. Into a pipe or a file the bytes go out
/// exactly as received. Into a terminal the service's text could carry
/// escape sequences that retitle, recolour or rewrite the user's screen, so
/// there control characters and escape sequences are neutralised (line
/// breaks and tabs kept). Every piece is flushed at once.
class AnswerOut {
 public:
  AnswerOut(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

  void Write(std::string_view piece);
  /// Writes what is held back and the one closing line break.
  void End();

 private:
  void put(std::string_view bytes);

  std::FILE* out_;
  bool terminal_;
  // A carriage return at the end of a piece may be the first half of a
  // CRLF split across pieces; it waits for the next piece to decide.
  bool held_cr_ = false;
};

/// Sends the system prompt and `task` to the configured model and streams
/// the answer's text to `out` as it arrives; reasoning text is dropped. One
/// line break follows the answer whether the stream ended well or not.
/// Returns the stream's error (cancellation when `ctx` ended).
Result<> OneShot(const Context& ctx, client::Client& c, std::string_view task, const Env& e,
                 AnswerOut& out);

/// The same, rendered as Markdown in place (`--render`).
Result<> OneShot(const Context& ctx, client::Client& c, std::string_view task, const Env& e,
                 RenderedAnswer& out);

/// The same, on standard output (neutralised when it is a terminal; rendered
/// there when the settings or `--render` ask for it).
Result<> OneShot(const Context& ctx, client::Client& c, std::string_view task, const Env& e);

}  // namespace dovrel::cli
