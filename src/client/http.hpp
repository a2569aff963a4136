// The HTTP transport under the client, on libcurl. Each request runs on the
// calling thread through its own curl multi handle, so the caller's Context
// can wake a blocked wait at once (curl_multi_wakeup from Context::OnDone)
// instead of noticing a cancellation on some polling interval. Bodies are
// read incrementally, piece by piece as they arrive, which is what the chat
// stream needs; idle handles (and their open connections) are pooled.
#pragma once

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
  std::string Method;  // "GET", "POST", ...
  std::string URL;
  std::optional<std::string> Body;   // sent as is; nullopt: no body
  std::vector<std::string> Headers;  // "Name: value"
};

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

/// A client for many requests; safe for concurrent use. No overall time-out:
/// only the caller's Context ends a request.
class Transport {
 public:
  Transport();
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  /// Sends `req` and waits for the status and headers. Errors: the
  /// transport's own failure text, or the Context's error once it has ended.
  Result<Response> Do(const Context& ctx, Request req);

  struct Pool;

 private:
  std::shared_ptr<Pool> pool_;
};

}  // namespace dovrel::client::http
