#include "client/stream_reader.hpp"

#include <nlohmann/json.hpp>
#include <optional>

namespace dovrel::client {
namespace {

constexpr std::string_view kDataPrefix = "data: ";
constexpr std::string_view kDone = "[DONE]";
// The usage event is told apart by its first bytes, so the service writes its
// one member first and without white space.
constexpr std::string_view kUsagePrefix = R"({"dovrel")";

std::optional<api::UsageDelta> DecodeUsage(std::string_view payload) {
  auto j = nlohmann::json::parse(payload, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return std::nullopt;
  try {
    return j.get<api::UsageEvent>().dovrel;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

StreamReader::StreamReader(const DeltaFn& on_delta, size_t max_line)
    : on_delta_(on_delta), lines_(max_line), line_fn_([this](std::string_view line) { return OnLine(line); }) {}

Result<bool> StreamReader::Feed(std::string_view bytes) { return lines_.Feed(bytes, line_fn_); }

void StreamReader::Finish() { lines_.Finish(line_fn_); }

bool StreamReader::OnLine(std::string_view line) {
  if (!line.starts_with(kDataPrefix)) return true;
  std::string_view payload = line.substr(kDataPrefix.size());
  if (payload == kDone) return false;
  if (payload.starts_with(kUsagePrefix)) {
    if (auto u = DecodeUsage(payload)) usage_ = *u;
    return true;
  }
  if (!chunk_.Parse(payload)) {
    ++unreadable_;  // skipped, but counted: the caller says the answer is short
    return true;
  }
  for (const ChunkParser::Choice& c : chunk_.Choices()) {
    // Reused buffers: assigning keeps their capacity from piece to piece.
    delta_.content.assign(c.content);
    delta_.reasoning.assign(c.reasoning_content);
    delta_.reasoning.append(c.reasoning);
    if ((!delta_.content.empty() || !delta_.reasoning.empty()) && on_delta_) on_delta_(delta_);
  }
  return true;
}

}  // namespace dovrel::client
