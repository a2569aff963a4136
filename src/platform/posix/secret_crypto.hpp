// The transport encryption of the Secret Service's
// "dh-ietf1024-sha256-aes128-cbc-pkcs7" sessions: Diffie-Hellman in the
// 1024-bit MODP group of RFC 2409, the shared secret turned into an AES key
// by HKDF-SHA256 (empty salt and info, 16 bytes), and secrets carried with
// AES-128-CBC and PKCS#7 padding. On OpenSSL's libcrypto, which the program
// links for TLS anyway.
#pragma once

#include <openssl/types.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace dovrel::platform::secret {

/// The algorithm name that OpenSession announces.
inline constexpr std::string_view kDhAlgorithm = "dh-ietf1024-sha256-aes128-cbc-pkcs7";

using AesKey = std::array<unsigned char, 16>;

/// Our half of a key exchange: a fresh private value and its public one.
class DhKeyPair {
 public:
  static Result<DhKeyPair> Generate();

  /// The public value, big-endian without leading zeros, as the service reads it.
  const std::string& PublicKey() const { return public_key_; }
  /// The key shared with the holder of `peer_public` (big-endian); an error
  /// when that value is not a usable element of the group.
  Result<AesKey> SharedKey(std::string_view peer_public) const;

 private:
  struct FreeBignum {
    void operator()(BIGNUM* n) const;
  };
  std::unique_ptr<BIGNUM, FreeBignum> private_;
  std::string public_key_;
};

/// HKDF-SHA256 with empty salt and info, cut to 16 bytes.
Result<AesKey> DeriveKey(std::string_view shared_secret);

/// 16 random bytes: the initialisation vector of one secret.
Result<std::string> RandomIV();
Result<std::string> Encrypt(const AesKey& key, std::string_view iv, std::string_view plain);
/// Fails on a wrong IV or length, or padding that does not check out.
Result<std::string> Decrypt(const AesKey& key, std::string_view iv, std::string_view cipher);

/// Overwrites a buffer that held key material or a secret.
void Wipe(std::string& bytes);
void Wipe(AesKey& key);

}  // namespace dovrel::platform::secret
