// The one-shot task: `dovrel` followed by words answers them once on
// standard output and exits, with no start-up screen and no chat screen.
// Flags make it a shell tool: piped input, attached files, a saved
// conversation to continue or start, and only the code of the answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/answer_out.hpp"
#include "cli/commands.hpp"
#include "cli/env.hpp"
#include "client/client.hpp"
#include "core/context.hpp"
#include "core/error.hpp"

namespace dovrel::cli {

/// The user message of a one-shot turn: the task, then the piped input as a
/// "stdin" block, then the attached files' blocks in order. Without task
/// words the piped input itself is the task (its final line breaks
/// dropped). `files` are (path as typed, content) pairs.
std::string OneShotMessage(std::string_view task, const std::optional<std::string>& input,
                           const std::vector<std::pair<std::string, std::string>>& files);

/// Sends the system prompt and `task` to the configured model and streams
/// the answer's text to `out` as it arrives; reasoning text is dropped. One
/// line break follows the answer whether the stream ended well or not.
/// Returns the stream's error (cancellation when `ctx` ended).
Result<> OneShot(const Context& ctx, client::Client& c, std::string_view task, const Env& e, AnswerSink& out);

/// The one-shot with its flags: refuses what cannot be sent before anything
/// is (an attachment, no conversation to continue), then sends the continued
/// conversation's messages and the user message, streams the answer (or only
/// its code) to standard output and saves the turn when asked.
Result<> RunOneShot(const Context& ctx, std::string_view task, const std::optional<std::string>& input,
                    const OneShotFlags& flags, const Env& e);

}  // namespace dovrel::cli
