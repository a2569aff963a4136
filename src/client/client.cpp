/*
 * Sends requests to the service and keeps the sign-in. Endpoints that need a token go through
 * Authed, which takes one from Token, calls Send and, on a 401, repeats both once with a forced
 * refresh; the device sign-in calls use Send directly. JSON answers pass through DecodeJSON, where
 * SuccessBody yields the body or has ReadErr build the APIError. The shared state is tok_, touched
 * only under mu_; that lock is not recursive, so it must not be held while calling Token, Authed
 * or SetTokens.
 */
#include "client/client.hpp"

#include <fmt/format.h>

#include <chrono>

#include "config/build.hpp"

namespace dovrel::client {
namespace {

constexpr size_t kMaxErrorBody = 65536;
// A token with this little life left is refreshed before use, so it cannot
// expire while the request is on its way.
constexpr auto kRefreshMargin = std::chrono::seconds(30);

api::Time Now() { return std::chrono::time_point_cast<api::Time::duration>(std::chrono::system_clock::now()); }

template <class T>
std::shared_ptr<const std::string> JsonBody(const T& record) {
  return std::make_shared<const std::string>(api::Encode(record));
}

}  // namespace

std::shared_ptr<Client> Client::New(std::string_view base_url, std::shared_ptr<TokenStore> store,
                                    http::Options options) {
  while (base_url.ends_with('/')) base_url.remove_suffix(1);
  // The constructor is private, so std::make_shared cannot call it.
  return std::shared_ptr<Client>(new Client(std::string(base_url), std::move(store), std::move(options)));
}

Client::Client(std::string base, std::shared_ptr<TokenStore> store, http::Options options)
    : base_(std::move(base)), hc_(std::move(options)), store_(std::move(store)) {}

Result<http::Response> Client::Send(const Context& ctx, std::string_view method, std::string_view path,
                                    std::shared_ptr<const std::string> body, std::string_view access_token,
                                    bool streamed) {
  http::Request req;
  req.streamed = streamed;
  req.method = std::string(method);
  req.url = base_ + std::string(path);
  // Checked before the transport is used, so a malformed base URL shows its parse error and not
  // "cannot reach Dovrel API".
  if (auto ok = http::CheckURL(req.url); !ok) return std::unexpected(ok.error());
  if (body) {
    req.body = std::move(body);
    req.headers.emplace_back("Content-Type: application/json");
  }
  if (!access_token.empty()) req.headers.push_back(fmt::format("Authorization: Bearer {}", access_token));
  req.headers.push_back(fmt::format("User-Agent: dovrel-cli/{}", config::kBuildVersion));

  auto resp = hc_.Do(ctx, std::move(req));
  if (resp) return resp;
  // Comes before the failure is examined, so a cancelled call is not reported as an unreachable
  // service.
  if (ctx.Done()) return Fail(ctx.Err());
  const auto* failure = resp.error().As<http::Failure>();
  if (failure != nullptr && failure->kind == http::FailureKind::Certificate) {
    // The service answered; what failed is trusting it.
    return Fail(Error::Wrap("cannot verify the certificate of Dovrel API", resp.error()));
  }
  return Fail(Error::Wrap("cannot reach Dovrel API", resp.error()));
}

dovrel::Error Client::ReadErr(http::Response resp) {
  APIError e;
  e.status = resp.Status();
  if (auto retry = resp.Header("Retry-After")) e.retry_after = ParseRetryAfter(*retry);
  // A body we cannot read or decode is no error of its own: the envelope is empty.
  auto body = resp.ReadAll(kMaxErrorBody);
  api::ErrorBody envelope;
  if (body && api::DecodeInto(*body, envelope)) {
    e.code = envelope.error.code;
    e.message = envelope.error.message;
  }
  // A 502 with an HTML page, for instance, leaves the code empty and gives "server returned HTTP
  // 502".
  if (e.message.empty()) e.message = fmt::format("server returned HTTP {}", e.status);
  return MakeAPIError(std::move(e));
}

Result<std::string> Client::SuccessBody(http::Response resp, bool read) {
  // Redirects are not followed, so a 302 is a refusal here, while a 204 counts as success.
  if (resp.Status() >= 300) return Fail(ReadErr(std::move(resp)));
  if (!read) {
    resp.Close();
    return std::string();
  }
  return resp.ReadAll();
}

Result<std::string> Client::Token(const Context& ctx, bool force) {
  // Held through load, refresh and save, so callers without `force` that waited find the new pair.
  // The refresh must use Send: Authed would call Token again and deadlock.
  std::lock_guard lock(mu_);
  if (!tok_) {
    auto loaded = store_->Load();
    // Only a sign-in that is really absent asks for `dovrel login`; a store
    // that cannot be read says why, as signing in again would not help.
    if (!loaded) return Fail(loaded.error().Is(ErrNoSavedSession) ? ErrNotLoggedIn : loaded.error());
    tok_ = std::move(*loaded);
  }
  // With expiry at 12:00:00 the token is handed out before 11:59:30 and refreshed from that moment
  // on.
  if (!force && Now() + kRefreshMargin < tok_->expires_at) return tok_->access_token;

  auto resp = Send(ctx, "POST", "/v1/auth/refresh", JsonBody(api::RefreshRequest{tok_->refresh_token}));
  if (!resp) return std::unexpected(resp.error());
  api::TokenResponse fresh;
  if (auto ok = DecodeJSON(std::move(*resp), &fresh); !ok) {
    const APIError* refused = ok.error().As<APIError>();
    // Only a 401 ends the sign-in. After a network failure or a 500 the pair stays in memory and
    // in the store, so a later call can try again.
    if (refused != nullptr && refused->status == 401) {
      tok_.reset();
      (void)store_->Clear();  // the sign-in is gone either way
      return Fail(ErrNotLoggedIn);
    }
    return std::unexpected(ok.error());
  }
  tok_ = fresh;
  // The new pair is already in memory: if saving fails, this call returns the store's error, but
  // later calls still use the new token.
  if (auto saved = store_->Save(fresh); !saved) return std::unexpected(saved.error());
  return fresh.access_token;
}

Result<> Client::SetTokens(const api::TokenResponse& tok) {
  {
    std::lock_guard lock(mu_);
    tok_ = tok;
  }
  return store_->Save(tok);
}

Result<http::Response> Client::Authed(const Context& ctx, std::string_view method, std::string_view path,
                                      const std::shared_ptr<const std::string>& body, bool streamed) {
  auto access = Token(ctx, false);
  if (!access) return std::unexpected(access.error());
  auto resp = Send(ctx, method, path, body, *access, streamed);
  if (!resp || resp->Status() != 401) return resp;
  // Gives the transport handle back before the refresh needs one.
  resp->Close();
  access = Token(ctx, true);
  if (!access) return std::unexpected(access.error());
  // This answer is returned as it is, even if it is another 401, so refreshes cannot loop.
  return Send(ctx, method, path, body, *access, streamed);
}

Result<api::Me> Client::Me(const Context& ctx) {
  api::Me me;
  if (auto ok = GetJSON(ctx, "/v1/me", me); !ok) return std::unexpected(ok.error());
  return me;
}

Result<api::Usage> Client::Usage(const Context& ctx) {
  api::Usage usage;
  if (auto ok = GetJSON(ctx, "/v1/me/usage", usage); !ok) return std::unexpected(ok.error());
  return usage;
}

Result<std::vector<api::Model>> Client::Models(const Context& ctx) {
  std::vector<api::Model> models;
  if (auto ok = GetJSON(ctx, "/v1/models", models); !ok) return std::unexpected(ok.error());
  return models;
}

Result<api::DeviceStartResponse> Client::DeviceStart(const Context& ctx) {
  auto resp = Send(ctx, "POST", "/v1/auth/device");
  if (!resp) return std::unexpected(resp.error());
  api::DeviceStartResponse start;
  if (auto ok = DecodeJSON(std::move(*resp), &start); !ok) return std::unexpected(ok.error());
  return start;
}

Result<> Client::DeviceToken(const Context& ctx, std::string_view device_code) {
  auto resp = Send(ctx, "POST", "/v1/auth/token", JsonBody(api::DeviceTokenRequest{std::string(device_code)}));
  if (!resp) return std::unexpected(resp.error());
  api::TokenResponse tok;
  // Until the user approves, the refusal leaves here as an APIError and no token is touched.
  if (auto ok = DecodeJSON(std::move(*resp), &tok); !ok) return ok;
  return SetTokens(tok);
}

Result<> Client::Logout(const Context& ctx) {
  std::string refresh;
  {
    // Released before Authed below, which locks mu_ itself through Token.
    std::lock_guard lock(mu_);
    if (!tok_) {
      // A failed load is ignored: nothing is sent then, but the store is still cleared at the end.
      if (auto loaded = store_->Load()) tok_ = std::move(*loaded);
    }
    if (tok_) refresh = tok_->refresh_token;
  }
  if (!refresh.empty()) {
    // Best effort: the local sign-in goes away whatever the service says.
    (void)Authed(ctx, "POST", "/v1/auth/logout", JsonBody(api::RefreshRequest{refresh}));
  }
  {
    std::lock_guard lock(mu_);
    // Authed may have refreshed and stored a new pair meanwhile, so memory and store are cleared
    // only after it returns.
    tok_.reset();
  }
  return store_->Clear();
}

}  // namespace dovrel::client
