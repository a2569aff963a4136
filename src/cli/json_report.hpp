// The one-shot as machine-readable output for scripts: `--json` prints one
// object when the answer ends, `--stream-json` one object per line as
// things happen. Standard output carries nothing else, also on failure:
// the error is a member (or an event) with a code a script can branch on.
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "api/records.hpp"
#include "cli/answer_out.hpp"
#include "core/error.hpp"

namespace dovrel::cli {

/// How a failure reads in JSON: the service's own code when it gave one,
/// else one of the client's ("not_logged_in", "cancelled",
/// "stream_interrupted", "http_error", "error").
struct JsonError {
  std::string code;
  std::string message;
};
JsonError DescribeError(const Error& err);

/// What one turn came to, as `--json` prints it.
struct JsonResult {
  std::string model;
  std::string answer;
  std::string reasoning;
  long long elapsed_ms = 0;
  std::optional<api::UsageDelta> usage;  // when the stream had a usage line
  std::string conversation;              // the saved conversation's id; empty when none was saved
  std::optional<JsonError> error;
};

/// The `--json` object (one line, no line break).
std::string ResultJson(const JsonResult& r);

/// The `--stream-json` events (one line each, no line break).
std::string StartEvent(std::string_view model, std::string_view conversation);
std::string PieceEvent(std::string_view content, std::string_view reasoning);
std::string UsageEvent(const api::UsageDelta& usage);
std::string EndEvent(long long elapsed_ms, std::string_view conversation);
/// `conversation`: the id the partial answer was saved under, if it was.
std::string ErrorEvent(long long elapsed_ms, const JsonError& error, std::string_view conversation);

/// Takes the one-shot's answer in place of the text on standard output and
/// writes the JSON form to `out`.
class JsonReport final : public AnswerSink {
 public:
  enum class Shape : bool { kWhole, kStream };
  JsonReport(std::FILE* out, Shape shape, std::string model);

  /// The request goes out now; `conversation` is the id the turn will be
  /// saved under (empty when it is not saved).
  void Start(std::string_view conversation);
  void Write(std::string_view piece) override;
  void Reason(std::string_view piece) override;
  void Flush() override;
  void End() override {}  // the JSON ends with Finish
  void Usage(const api::UsageDelta& usage);
  /// The turn was written into conversation `id`.
  void Saved(std::string_view id) { saved_ = id; }
  /// Ends the output with how the run ended; once.
  void Finish(const Result<>& outcome);

 private:
  void Line(const std::string& json);
  long long ElapsedMs() const;

  std::FILE* out_;
  Shape shape_;
  std::chrono::steady_clock::time_point started_;
  JsonResult result_;
  std::string saved_;
  bool finished_ = false;
};

}  // namespace dovrel::cli
