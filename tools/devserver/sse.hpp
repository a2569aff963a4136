// The lines of a streamed chat answer, in the shape OpenAI-compatible
// services use ("data: {chunk}" records separated by blank lines), plus the
// service's own usage event {"dovrel":{...}} and the closing "data: [DONE]".
#pragma once

#include <string>
#include <string_view>

#include "api/records.hpp"

namespace dovrel::devserver {

inline constexpr std::string_view kDoneLine = "data: [DONE]\n\n";

/// One chunk with a content piece or a reasoning piece (the other empty).
std::string ChunkLine(std::string_view id, std::string_view model, std::string_view content,
                      std::string_view reasoning);
/// The last chunk: empty delta, finish reason "stop".
std::string FinishLine(std::string_view id, std::string_view model);
/// The usage event; the "dovrel" member comes first, as clients look for it.
std::string UsageLine(const api::UsageDelta& usage);

}  // namespace dovrel::devserver
