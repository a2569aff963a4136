// Where the client keeps the token pair between runs. The real store is the
// operating system's credential store (session module); tests use MemoryStore.
#pragma once

#include "api/records.hpp"
#include "core/error.hpp"

namespace dovrel::client {

/// Persistence of the token pair. Implementations must be safe to call from
/// any thread (the client serialises its own calls, but other code may not).
class TokenStore {
 public:
  virtual ~TokenStore() = default;
  /// Removes the stored pair; a missing pair is not an error.
  virtual Result<> Clear() = 0;
  /// The stored pair; any error means no usable pair is stored.
  virtual Result<api::TokenResponse> Load() = 0;
  /// Replaces the stored pair.
  virtual Result<> Save(const api::TokenResponse& tok) = 0;
};

}  // namespace dovrel::client
