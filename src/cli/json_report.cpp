/*
 * Reports a run as lines of JSON in one of two shapes. In the stream shape each piece becomes its
 * own event as it arrives; otherwise the text gathers in result_ and Finish writes one object.
 * Start comes first, since it restarts the clock, and Finish comes last with the outcome. The
 * functions that build the output texts all go through Dump, whose compact form escapes line
 * breaks inside strings, so each text stays on one line.
 */
#include "cli/json_report.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "api/json.hpp"
#include "client/api_error.hpp"
#include "core/context.hpp"

namespace dovrel::cli {
namespace {

using Json = nlohmann::ordered_json;

/// Compact text; bytes that are not UTF-8 go out as U+FFFD (a script
/// gets valid JSON whatever the service sent).
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json ErrorJson(const JsonError& e) { return Json{{"code", e.code}, {"message", e.message}}; }

}  // namespace

// Checks run from specific to general, and the first match wins. An API error keeps the service's
// own code, or http_error when that is empty. An interrupted stream is recognised only by how its
// message begins: "stream interrupted: reset" gives stream_interrupted with the whole message
// kept, so rewording that prefix where the error is made would turn the code into plain error.
JsonError DescribeError(const Error& err) {
  if (const auto* api = err.As<client::APIError>()) {
    return {api->code.empty() ? "http_error" : api->code, api->message};
  }
  if (err.Is(client::ErrNotLoggedIn)) return {"not_logged_in", err.Message()};
  if (IsCanceled(err)) return {"cancelled", "interrupted"};
  if (err.Message().starts_with("stream interrupted: ")) return {"stream_interrupted", err.Message()};
  return {"error", err.Message()};
}

std::string ResultJson(const JsonResult& r) {
  Json j{{"type", "result"},
         {"model", r.model},
         {"answer", r.answer},
         {"reasoning", r.reasoning},
         {"elapsed_ms", r.elapsed_ms}};
  // Optional keys are left out rather than written as null or empty.
  if (r.usage) j["usage"] = *r.usage;
  if (!r.conversation.empty()) j["conversation"] = r.conversation;
  if (r.error) j["error"] = ErrorJson(*r.error);
  return Dump(j);
}

std::string StartEvent(std::string_view model, std::string_view conversation) {
  Json j{{"type", "start"}, {"model", model}};
  if (!conversation.empty()) j["conversation"] = conversation;
  return Dump(j);
}

std::string PieceEvent(std::string_view content, std::string_view reasoning) {
  return Dump(Json{{"type", "piece"}, {"content", content}, {"reasoning", reasoning}});
}

std::string UsageEvent(const api::UsageDelta& usage) {
  Json j{{"type", "usage"}};
  // Puts the usage fields beside type at the top level, whereas ResultJson nests them under usage.
  j.update(Json(usage));
  return Dump(j);
}

std::string EndEvent(long long elapsed_ms, std::string_view conversation) {
  Json j{{"type", "end"}, {"elapsed_ms", elapsed_ms}};
  if (!conversation.empty()) j["conversation"] = conversation;
  return Dump(j);
}

std::string ErrorEvent(long long elapsed_ms, const JsonError& error, std::string_view conversation) {
  Json j{{"type", "error"}, {"elapsed_ms", elapsed_ms}};
  if (!conversation.empty()) j["conversation"] = conversation;
  j["error"] = ErrorJson(error);
  return Dump(j);
}

JsonReport::JsonReport(std::FILE* out, Shape shape, std::string model)
    : out_(out), shape_(shape), started_(std::chrono::steady_clock::now()) {
  result_.model = std::move(model);
}

void JsonReport::Line(const std::string& json) {
  std::fwrite(json.data(), 1, json.size(), out_);
  std::fputc('\n', out_);
}

long long JsonReport::ElapsedMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count();
}

void JsonReport::Start(std::string_view conversation) {
  // Replaces the constructor's start time, so the wait before this call is not counted.
  started_ = std::chrono::steady_clock::now();
  if (shape_ == Shape::kStream) {
    Line(StartEvent(result_.model, conversation));
    std::fflush(out_);
  }
}

void JsonReport::Write(std::string_view piece) {
  if (shape_ == Shape::kStream) return Line(PieceEvent(piece, {}));
  result_.answer += piece;
}

void JsonReport::Reason(std::string_view piece) {
  if (shape_ == Shape::kStream) return Line(PieceEvent({}, piece));
  result_.reasoning += piece;
}

void JsonReport::Flush() { std::fflush(out_); }

void JsonReport::Usage(const api::UsageDelta& usage) {
  // A delta whose five figures are all zero is dropped, so it cannot wipe out earlier ones; any
  // other replaces the stored usage and is not added to it.
  const bool any = usage.prompt_tokens != 0 || usage.completion_tokens != 0 || usage.credits != 0 ||
                   usage.credits_used != 0 || usage.credits_total != 0;
  if (!any) return;
  if (shape_ == Shape::kStream) Line(UsageEvent(usage));
  result_.usage = usage;
}

void JsonReport::Finish(const Result<>& outcome) {
  // Only the first outcome is reported; a second closing line would break the one-result output.
  if (finished_) return;
  finished_ = true;
  const long long elapsed = ElapsedMs();
  std::optional<JsonError> error;
  if (!outcome) error = DescribeError(outcome.error());
  if (shape_ == Shape::kStream) {
    Line(error ? ErrorEvent(elapsed, *error, saved_) : EndEvent(elapsed, saved_));
  } else {
    result_.elapsed_ms = elapsed;
    result_.conversation = saved_;
    result_.error = std::move(error);
    Line(ResultJson(result_));
  }
  std::fflush(out_);
}

}  // namespace dovrel::cli
