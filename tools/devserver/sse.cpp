/*
 * Builds the text of single stream records. Content and finish records share one path, in which
 * Chunk makes the JSON object and Line wraps it as a data record; the usage record is encoded
 * separately, by the API layer.
 */
#include "sse.hpp"

#include <nlohmann/json.hpp>

namespace dovrel::devserver {

namespace {

// Text that is not valid UTF-8 (a request cut mid-character) is replaced,
// not refused: the stream must go on.
std::string Line(const nlohmann::ordered_json& chunk) {
  // An indent of -1 keeps the JSON on one line, and line breaks inside the text are escaped, so
  // the blank line at the end is the only one in the record.
  return "data: " + chunk.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n\n";
}

nlohmann::ordered_json Chunk(std::string_view id, std::string_view model, nlohmann::ordered_json delta,
                             const nlohmann::json& finish) {
  return {{"id", id},
          {"object", "chat.completion.chunk"},
          {"model", model},
          {"choices", {{{"index", 0}, {"delta", std::move(delta)}, {"finish_reason", finish}}}}};
}

}  // namespace

std::string ChunkLine(std::string_view id, std::string_view model, std::string_view content,
                      std::string_view reasoning) {
  nlohmann::ordered_json delta = nlohmann::ordered_json::object();
  // An empty piece leaves its member out instead of sending an empty string.
  if (!content.empty()) delta["content"] = content;
  if (!reasoning.empty()) delta["reasoning_content"] = reasoning;
  return Line(Chunk(id, model, std::move(delta), nullptr));
}

std::string FinishLine(std::string_view id, std::string_view model) {
  return Line(Chunk(id, model, nlohmann::ordered_json::object(), "stop"));
}

std::string UsageLine(const api::UsageDelta& usage) { return "data: " + api::Encode(api::UsageEvent{usage}) + "\n\n"; }

}  // namespace dovrel::devserver
