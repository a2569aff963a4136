#include "session/store.hpp"

#include "api/json.hpp"

namespace dovrel::session {

const Error ErrNoSavedSession = Error::Sentinel("no saved session");

Store::Store(std::string user, platform::Credentials& credentials)
    : user_(std::move(user)), credentials_(&credentials) {}

Result<api::TokenResponse> Store::Load() {
  auto secret = credentials_->Get(kService, user_);
  if (!secret) {
    if (secret.error().Is(platform::ErrCredentialNotFound)) return Fail(ErrNoSavedSession);
    return Fail(Error::Wrap("read keyring", secret.error()));
  }
  // A damaged or foreign entry is treated as no sign-in; its decoder message
  // is dropped on purpose, as it could quote parts of the secret.
  auto tok = api::Decode<api::TokenResponse>(*secret);
  if (!tok || tok->refresh_token.empty()) return Fail(ErrNoSavedSession);
  return *tok;
}

Result<> Store::Save(const api::TokenResponse& tok) {
  if (auto ok = credentials_->Set(kService, user_, api::Encode(tok)); !ok) {
    return Fail(Error::Wrap("write keyring", ok.error()));
  }
  return {};
}

Result<> Store::Clear() {
  auto ok = credentials_->Delete(kService, user_);
  if (!ok && !ok.error().Is(platform::ErrCredentialNotFound)) return ok;
  return {};
}

Store NewStore(std::string_view api_url, platform::Credentials& credentials) {
  return Store(UserFor(api_url), credentials);
}

}  // namespace dovrel::session
