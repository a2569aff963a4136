// The operating system's credential store: one secret per (service, user
// name) pair. On Linux this is the Secret Service (gnome-keyring, KWallet)
// over D-Bus; on Windows the Credential Manager. Secrets are opaque
// UTF-8 texts and never appear in error messages.
#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"

namespace dovrel::platform {

/// The error of a get or delete that found no entry. Every other failure
/// (store unavailable, access denied, secret too large) is a different error.
extern const Error ErrCredentialNotFound;

/// Get, set and delete one secret by service and user name.
/// Implementations are safe to call from several threads.
class Credentials {
 public:
  virtual ~Credentials() = default;

  /// The secret of (service, user), or `ErrCredentialNotFound`.
  virtual Result<std::string> Get(std::string_view service, std::string_view user) = 0;
  /// Stores `secret` for (service, user), replacing any earlier one.
  virtual Result<void> Set(std::string_view service, std::string_view user, std::string_view secret) = 0;
  /// Removes the entry of (service, user), or fails with `ErrCredentialNotFound`.
  virtual Result<void> Delete(std::string_view service, std::string_view user) = 0;
  /// Whether a `Set` could succeed now (store reachable, unlocked), without
  /// writing anything: checked before a sign-in starts, so a broken store is
  /// named before the user approves in the browser.
  virtual Result<void> CheckWritable() = 0;
};

/// The credential store of this machine; lives for the whole process.
Credentials& SystemCredentials();

}  // namespace dovrel::platform
