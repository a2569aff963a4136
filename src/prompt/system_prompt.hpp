// The system message that opens every answer request (one-shot task and
// chat turns; not compaction). It is rebuilt for each request and never
// stored in the conversation or its saved file.
#pragma once

#include <string>
#include <string_view>

namespace dovrel::prompt {

/// The system prompt for `model` working in folder `cwd` on the operating
/// system the program was built for. Both texts are inserted as they are
/// (percent signs and quotes included). No state; cannot fail.
std::string SystemPrompt(std::string_view model, std::string_view cwd);

}  // namespace dovrel::prompt
