// Where the client keeps the token pair between runs. The real store is the
// operating system's credential store (session module); tests use MemoryStore.
#pragma once

#include "api/records.hpp"
#include "core/error.hpp"

namespace dovrel::client {

/// `Load` found no usable sign-in: no entry, or one that is not a token
/// pair with a refresh token. Any other error of `Load` is the store's own
/// trouble (a locked keyring, no session bus) and says so.
extern const Error ErrNoSavedSession;

/// Persistence of the token pair. Implementations must be safe to call from
/// any thread (the client serialises its own calls, but other code may not).
class TokenStore {
 public:
  virtual ~TokenStore() = default;
  /// Removes the stored pair; a missing pair is not an error.
  virtual Result<> Clear() = 0;
  /// The stored pair; `ErrNoSavedSession` when none is stored, another
  /// error when the store could not be read.
  virtual Result<api::TokenResponse> Load() = 0;
  /// Replaces the stored pair.
  virtual Result<> Save(const api::TokenResponse& tok) = 0;
  /// Whether `Save` could succeed now; writes nothing.
  virtual Result<> CheckWritable() = 0;
};

}  // namespace dovrel::client
