// The sign-in kept between runs: one entry in the operating system's
// credential store per service host, service name "dovrel", user name the
// host (with port) of the configured API URL, secret the token pair as
// compact JSON. Nothing is written to files, and no error text ever carries
// a token: failures name the store's trouble, not the secret.
#pragma once

#include <string>
#include <string_view>

#include "api/records.hpp"
#include "client/token_store.hpp"
#include "core/error.hpp"
#include "platform/credentials.hpp"

namespace dovrel::session {

/// `Load` found no usable sign-in (shared with the client, which tells it
/// apart from a store that failed).
using client::ErrNoSavedSession;

/// The service name of every entry.
inline constexpr std::string_view kService = "dovrel";

class Store final : public client::TokenStore {
 public:
  /// The store of entry (kService, `user`) in `credentials`, which must
  /// outlive the Store.
  Store(std::string user, platform::Credentials& credentials);

  /// The pair, `ErrNoSavedSession`, or "read keyring: …" when the store failed.
  Result<api::TokenResponse> Load() override;
  /// Replaces the entry; "write keyring: …" on failure (also when too large).
  Result<> Save(const api::TokenResponse& tok) override;
  /// Deletes the entry; a missing entry is success, other failures come back unchanged.
  Result<> Clear() override;
  /// "write keyring: …" when the store could not take a sign-in now.
  Result<> CheckWritable() override;

  /// The entry's user name.
  const std::string& User() const { return user_; }

 private:
  std::string user_;
  platform::Credentials* credentials_;
};

/// The entry's user name for an API URL as configured: its host part with
/// the port when there is one ("127.0.0.1:8080"), or the whole text when it
/// does not parse as a URL with a host.
std::string UserFor(std::string_view api_url);

/// The store of the API URL as written in the configuration (trailing "/"
/// and path do not matter), on the system's credential store by default.
Store NewStore(std::string_view api_url, platform::Credentials& credentials = platform::SystemCredentials());

}  // namespace dovrel::session
