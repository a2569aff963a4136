// The streamed chat completion: one POST, then a body of text lines read as
// they arrive. "data: " lines carry answer pieces, the usage event or the
// end marker; every other line is ignored.
#include <nlohmann/json.hpp>

#include <string_view>

#include "client/chat_request.hpp"
#include "client/client.hpp"
#include "client/line_decoder.hpp"
#include "client/stream_chunk.hpp"

namespace dovrel::client {
namespace {

constexpr std::string_view kDataPrefix = "data: ";
constexpr std::string_view kDone = "[DONE]";
// The usage event is told apart by its first bytes, so the service writes its
// one member first and without white space.
constexpr std::string_view kUsagePrefix = R"({"dovrel")";

std::optional<api::UsageDelta> decodeUsage(std::string_view payload) {
  auto j = nlohmann::json::parse(payload, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return std::nullopt;
  try {
    return j.get<api::UsageEvent>().Dovrel;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The per-stream state the line handler works on; buffers are reused from
// line to line.
struct StreamState {
  const DeltaFn& on_delta;
  ChunkParser chunk;
  Delta delta;
  api::UsageDelta usage;

  // Returns false at the end marker.
  bool onLine(std::string_view line) {
    if (!line.starts_with(kDataPrefix)) return true;
    std::string_view payload = line.substr(kDataPrefix.size());
    if (payload == kDone) return false;
    if (payload.starts_with(kUsagePrefix)) {
      if (auto u = decodeUsage(payload)) usage = *u;
      return true;
    }
    if (!chunk.Parse(payload)) return true;
    for (const ChunkParser::Choice& c : chunk.Choices()) {
      delta.Content.assign(c.Content);
      delta.Reasoning.assign(c.ReasoningContent);
      delta.Reasoning.append(c.Reasoning);
      if ((!delta.Content.empty() || !delta.Reasoning.empty()) && on_delta) on_delta(delta);
    }
    return true;
  }
};

}  // namespace

ChatResult Client::ChatStream(const Context& ctx, std::string_view model,
                              const std::vector<Message>& messages, const DeltaFn& on_delta) {
  std::string body = api::Encode(chatRequest{messages, std::string(model), true});
  auto resp = authed(ctx, "POST", "/v1/chat/completions", body);
  if (!resp) return {{}, resp.error()};
  if (resp->Status() != 200) return {{}, readErr(std::move(*resp))};
  return readStream(ctx, *resp, on_delta);
}

ChatResult Client::readStream(const Context& ctx, http::Response& resp, const DeltaFn& on_delta) {
  StreamState state{on_delta, {}, {}, {}};
  LineDecoder lines;
  const LineDecoder::LineFn on_line = [&state](std::string_view line) { return state.onLine(line); };

  std::optional<dovrel::Error> read_err;
  for (;;) {
    auto piece = resp.Next();
    if (!piece) {
      read_err = piece.error();
      break;
    }
    if (piece->empty()) {
      lines.Finish(on_line);
      break;
    }
    auto more = lines.Feed(*piece, on_line);
    if (!more) {
      read_err = more.error();
      break;
    }
    if (!*more) break;  // end marker: nothing after it is read
  }
  resp.Close();

  ChatResult out{state.usage, std::nullopt};
  if (ctx.Done()) {
    out.Err = ctx.Err();
  } else if (read_err) {
    out.Err = dovrel::Error::Wrap("stream interrupted", *read_err);
  }
  return out;
}

}  // namespace dovrel::client
