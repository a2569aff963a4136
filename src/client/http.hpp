// The HTTP transport under the client, on libcurl. Each request runs on the
// calling thread through its own curl multi handle, so the caller's Context
// can wake a blocked wait at once (curl_multi_wakeup from Context::OnDone)
// instead of noticing a cancellation on some polling interval. Bodies are
// read incrementally, piece by piece as they arrive, which is what the chat
// stream needs; idle handles (and their open connections) are pooled.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/context.hpp"
#include "core/error.hpp"

namespace dovrel::client::http {

struct Request {
  std::string method;  // "GET", "POST", ...
  std::string url;
  /// Sent as is; null: no body. Shared, never copied (it may be long), and let
  /// go once it has gone whole and the answer has begun.
  std::shared_ptr<const std::string> body;
  std::vector<std::string> headers;  // "Name: value"
  /// The body may take any time (an answer streamed as it is written): only
  /// the connect and idle limits apply, not the total one.
  bool streamed = false;
};

/// Limits and trust settings of a transport. A zero duration means no limit.
struct Options {
  /// Establishing the connection, TLS handshake included.
  std::chrono::milliseconds connect{0};
  /// A whole ordinary request, from sending to the last byte of the body.
  std::chrono::milliseconds total{0};
  /// Silence while waiting for the answer or between pieces of its body;
  /// the one limit of a streamed answer, which may last any time.
  std::chrono::milliseconds idle{0};
  /// Certificates to trust instead of the system's (a file of PEM
  /// certificates, a folder of hashed ones); empty: the system's.
  std::string ca_file;
  std::string ca_dir;
};

/// What kind of transport failure an error is, for callers that word it.
enum class FailureKind { Other, Certificate, Timeout };

/// The payload of transport errors: `err.As<Failure>()`.
struct Failure {
  FailureKind kind = FailureKind::Other;
};

/// The trust settings common tools read from the environment: CURL_CA_BUNDLE,
/// else SSL_CERT_FILE, as the file; SSL_CERT_DIR as the folder. `ca_file`, a
/// setting of this program, comes first when not empty.
void TrustFromEnvironment(Options& options, std::string_view ca_file);

/// Checks that `url` can be requested at all (well-formed, http or https).
/// The error says what is wrong and carries no transport meaning.
Result<> CheckURL(std::string_view url);

class Transfer;

/// An answer whose status and headers have arrived; the body is read on
/// demand. Destroying or closing it aborts an unfinished transfer.
/// Not thread-safe: one reader at a time, on the thread that reads.
class Response {
 public:
  explicit Response(std::unique_ptr<Transfer> t);
  Response(Response&&) noexcept;
  Response& operator=(Response&&) noexcept;
  ~Response();

  int Status() const;
  /// First value of the header `name` (case-insensitive), if present.
  std::optional<std::string> Header(std::string_view name) const;

  /// The next piece of the body as it arrives; an empty view at the end.
  /// The view stays valid until the next call. Errors: the transfer failed,
  /// or the Context ended (its own error, e.g. ErrCanceled).
  Result<std::string_view> Next();
  /// Reads the body up to `limit` bytes (the rest is dropped) and closes.
  Result<std::string> ReadAll(size_t limit = static_cast<size_t>(-1));
  /// Ends the transfer; safe to call twice.
  void Close();

 private:
  std::unique_ptr<Transfer> t_;
};

/// A client for many requests; safe for concurrent use. Besides the limits
/// of its Options, the caller's Context ends a request.
class Transport {
 public:
  explicit Transport(Options options = {});
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  /// Sends `req` and waits for the status and headers. Errors: the
  /// transport's own failure text (with a `Failure` payload), or the
  /// Context's error once it has ended.
  Result<Response> Do(const Context& ctx, Request req);

  struct Pool;

 private:
  std::shared_ptr<Pool> pool_;
  Options options_;
};

}  // namespace dovrel::client::http
