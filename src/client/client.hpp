// The program's one gateway to the service. A Client builds requests (JSON
// body, bearer token, product User-Agent), turns every refusal into an
// APIError, and owns the sign-in: it loads the token pair lazily from its
// TokenStore, refreshes the access token shortly before it expires or when
// the service answers 401, saves every new pair and forgets the sign-in when
// the refresh itself is refused. Tokens never appear in error texts.
//
// One Client is shared by reference between tasks (boot steps, background
// fetches, the streaming turn). Its single lock guards the token pair and is
// held across a refresh, so parallel callers wait for one refresh and reuse
// its result. Every call runs under the caller's Context and ends at once
// when that Context ends, with the Context's own error.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records.hpp"
#include "client/api_error.hpp"
#include "client/http.hpp"
#include "client/message.hpp"
#include "client/stream_reader.hpp"
#include "client/token_store.hpp"
#include "core/context.hpp"
#include "core/error.hpp"

namespace dovrel::client {

/// What a chat stream ends with: the usage kept so far (zero unless a usage
/// line arrived) and, when the stream failed, why.
struct ChatResult {
  api::UsageDelta usage;
  std::optional<dovrel::Error> err;
  /// Answer events that could not be decoded (skipped; their text is missing).
  size_t unreadable = 0;
};

class Client {
 public:
  /// `base_url` loses every trailing "/"; no token is in memory until needed.
  /// `options`: the transport's limits and trusted certificates.
  static std::shared_ptr<Client> New(std::string_view base_url, std::shared_ptr<TokenStore> store,
                                     http::Options options = {});

  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // --- Endpoints ----------------------------------------------------------

  Result<api::Me> Me(const Context& ctx);
  Result<api::Usage> Usage(const Context& ctx);
  /// The catalogue in the service's order.
  Result<std::vector<api::Model>> Models(const Context& ctx);
  /// Whether a new sign-in could be stored now (the store's CheckWritable).
  Result<> CheckStore() { return store_->CheckWritable(); }
  /// Starts a device sign-in (no token needed).
  Result<api::DeviceStartResponse> DeviceStart(const Context& ctx);
  /// One poll of a device sign-in. On success the new pair is in memory and
  /// saved; before approval the error is an APIError "authorization_pending".
  Result<> DeviceToken(const Context& ctx, std::string_view device_code);
  /// Signs out at the service (best effort, outcome ignored) and clears the
  /// stored pair; returns the store's Clear result. Sends nothing when no
  /// pair is stored.
  Result<> Logout(const Context& ctx);

  /// Streams one chat completion. `on_delta` runs synchronously on this
  /// thread for each non-empty piece, in arrival order, before the next line
  /// is read. `on_drained`, when set, runs once the pieces of the bytes that
  /// arrived together have all been handed out, before waiting for more: the
  /// moment for a caller that buffers its output to pass it on. Blocks until
  /// the stream ends, fails or `ctx` ends.
  /// `body` is the request's JSON text (ChatRequestBody).
  ChatResult ChatStream(const Context& ctx, std::string body, const DeltaFn& on_delta,
                        const std::function<void()>& on_drained = {});

  // --- Building blocks of the endpoints (used inside this module) ---------

  /// One request as is: `body` is JSON text, `access_token` empty for none.
  /// The status is not examined. Transport failure: "cannot reach Dovrel
  /// API: ...", "cannot verify the certificate of Dovrel API: ..." when the
  /// service's certificate is not trusted, or the Context's error once it
  /// has ended. `streamed`: see http::Request.
  Result<http::Response> Send(const Context& ctx, std::string_view method, std::string_view path,
                              std::shared_ptr<const std::string> body = nullptr, std::string_view access_token = {},
                              bool streamed = false);
  /// The APIError of a non-success answer; reads at most 64 KiB and closes.
  static dovrel::Error ReadErr(http::Response resp);
  /// A current access token, refreshed when within 30 s of expiry or when
  /// `force` is set. ErrNotLoggedIn when no usable pair is stored or the
  /// refresh was refused with 401 (the pair is then forgotten everywhere).
  Result<std::string> Token(const Context& ctx, bool force);
  /// Puts `tok` in memory, then saves it; returns the store's result.
  Result<> SetTokens(const api::TokenResponse& tok);
  /// A request with the bearer token; on 401 one forced refresh and one resend.
  Result<http::Response> Authed(const Context& ctx, std::string_view method, std::string_view path,
                                const std::shared_ptr<const std::string>& body = nullptr, bool streamed = false);

  /// Status 300 or above: ReadErr. Otherwise decodes the body into `*target`
  /// (nullptr: the body is just closed).
  template <class T>
  static Result<> DecodeJSON(http::Response resp, T* target) {
    auto body = SuccessBody(std::move(resp), target != nullptr);
    if (!body) return std::unexpected(body.error());
    if (target == nullptr) return {};
    return api::DecodeInto(*body, *target);
  }

  /// authed GET, then DecodeJSON into `target`.
  template <class T>
  Result<> GetJSON(const Context& ctx, std::string_view path, T& target) {
    auto resp = Authed(ctx, "GET", path);
    if (!resp) return std::unexpected(resp.error());
    return DecodeJSON(std::move(*resp), &target);
  }

 private:
  Client(std::string base, std::shared_ptr<TokenStore> store, http::Options options);

  /// The whole body of a success answer (empty when `read` is false), or ReadErr.
  static Result<std::string> SuccessBody(http::Response resp, bool read);
  /// Reads the line stream of a 200 answer.
  ChatResult ReadStream(const Context& ctx, http::Response& resp, const DeltaFn& on_delta,
                        const std::function<void()>& on_drained);

  std::string base_;
  http::Transport hc_;
  std::shared_ptr<TokenStore> store_;
  std::mutex mu_;  // guards tok_
  std::optional<api::TokenResponse> tok_;
};

}  // namespace dovrel::client
