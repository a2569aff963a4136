// The one-shot task: `dovrel` followed by words answers them once on
// standard output and exits, with no start-up screen and no chat screen.
#pragma once

#include <string>
#include <string_view>

#include "cli/answer_out.hpp"
#include "cli/env.hpp"
#include "cli/rendered_answer.hpp"
#include "client/client.hpp"
#include "core/context.hpp"
#include "core/error.hpp"

namespace dovrel::cli {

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
