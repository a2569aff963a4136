/*
 * Key agreement and secret encryption on top of libcrypto. Generate draws a private value and
 * computes the public one; SharedKey combines the private value with the peer's public one and
 * passes the result through DeriveKey to get the AES key. Encrypt and Decrypt share one cipher
 * routine and need that key plus a 16-byte initialisation vector, which RandomIV can supply.
 * Library failures become errors with fixed texts that carry no key material.
 */
#include "platform/posix/secret_crypto.hpp"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>

namespace dovrel::platform::secret {

namespace {

constexpr std::size_t kGroupBytes = 128;  // 1024 bits
// The AES block size, which is also the length of a CBC initialisation vector.
constexpr std::size_t kBlock = 16;

struct BnFree {
  // Zeroes the number before freeing it, since some of these hold secrets.
  void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
using Bignum = std::unique_ptr<BIGNUM, BnFree>;

struct CtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Built once and shared by every exchange, so callers must not modify it; those that need p-1 or
// p-3 work on a copy.
const BIGNUM* Prime() {
  static const BIGNUM* const kPrime = BN_get_rfc2409_prime_1024(nullptr);
  return kPrime;
}

// Big-endian bytes. Without pad_to the result is as short as the number allows; with it, zeros
// fill the left, so 1 padded to 4 bytes is 00 00 00 01.
std::string BytesOf(const BIGNUM* n, int pad_to = 0) {
  std::string out(static_cast<std::size_t>(pad_to > 0 ? pad_to : BN_num_bytes(n)), '\0');
  auto* to = reinterpret_cast<unsigned char*>(out.data());
  if (pad_to > 0) {
    BN_bn2binpad(n, to, pad_to);
  } else {
    BN_bn2bin(n, to);
  }
  return out;
}

Result<std::string> RunCipher(bool encrypt, const AesKey& key, std::string_view iv, std::string_view in) {
  if (iv.size() != kBlock) return Fail("secret has an initialisation vector of the wrong size");
  std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
  const auto* iv_bytes = reinterpret_cast<const unsigned char*>(iv.data());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv_bytes, encrypt ? 1 : 0) != 1) {
    return Fail("cannot set up AES-128-CBC");
  }
  // Padding adds 1 to 16 bytes, so one extra block is enough: 5 bytes encrypt to 16, and 16 bytes
  // to 32.
  std::string out(in.size() + kBlock, '\0');
  auto* to = reinterpret_cast<unsigned char*>(out.data());
  int written = 0, last = 0;
  const bool done = EVP_CipherUpdate(ctx.get(), to, &written, reinterpret_cast<const unsigned char*>(in.data()),
                                     static_cast<int>(in.size())) == 1 &&
                    EVP_CipherFinal_ex(ctx.get(), to + written, &last) == 1;
  if (!done) {
    // A failed decryption may already have written some plaintext here.
    Wipe(out);
    return Fail(encrypt ? "cannot encrypt the secret" : "cannot decrypt the secret (wrong key or damaged data)");
  }
  // Drops the unused tail. For 16 bytes of plaintext, the update writes 16 and the final step
  // another 16.
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

}  // namespace

// Defined here so that the header needs only OpenSSL's type declarations.
void DhKeyPair::FreeBignum::operator()(BIGNUM* n) const { BN_clear_free(n); }

Result<DhKeyPair> DhKeyPair::Generate() {
  std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
  Bignum range(BN_new());
  DhKeyPair pair;
  pair.private_.reset(BN_secure_new());
  Bignum pub(BN_new());
  // A private value in [2, p-2]: drawn below p-3, then moved up by 2.
  const bool made = ctx && range && pair.private_ && pub && BN_copy(range.get(), Prime()) != nullptr &&
                    BN_sub_word(range.get(), 3) == 1 && BN_priv_rand_range(pair.private_.get(), range.get()) == 1 &&
                    BN_add_word(pair.private_.get(), 2) == 1;
  if (!made) return Fail("cannot make a key for the Secret Service session");
  // Must be set before the exponentiation below, so that its timing does not depend on the private
  // value.
  BN_set_flags(pair.private_.get(), BN_FLG_CONSTTIME);
  Bignum generator(BN_new());
  if (!generator || BN_set_word(generator.get(), 2) != 1 ||
      BN_mod_exp(pub.get(), generator.get(), pair.private_.get(), Prime(), ctx.get()) != 1) {
    return Fail("cannot make a key for the Secret Service session");
  }
  pair.public_key_ = BytesOf(pub.get());
  return pair;
}

Result<AesKey> DhKeyPair::SharedKey(std::string_view peer_public) const {
  // Shorter values are accepted because leading zero bytes may have been dropped; more than 128
  // bytes cannot be an element of the group.
  if (peer_public.empty() || peer_public.size() > kGroupBytes) {
    return Fail("the Secret Service sent a public key of the wrong size");
  }
  Bignum peer(BN_bin2bn(reinterpret_cast<const unsigned char*>(peer_public.data()),
                        static_cast<int>(peer_public.size()), nullptr));
  Bignum limit(BN_dup(Prime()));
  std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
  Bignum shared(BN_secure_new());
  if (!peer || !limit || !ctx || !shared || BN_sub_word(limit.get(), 1) != 1) {
    return Fail("cannot compute the Secret Service session key");
  }
  // 0, 1 and p-1 (and anything past p) would give a key an eavesdropper knows.
  if (BN_cmp(peer.get(), BN_value_one()) <= 0 || BN_cmp(peer.get(), limit.get()) >= 0) {
    return Fail("the Secret Service sent an unusable public key");
  }
  if (BN_mod_exp(shared.get(), peer.get(), private_.get(), Prime(), ctx.get()) != 1) {
    return Fail("cannot compute the Secret Service session key");
  }
  // The secret enters the key derivation as a full-width 128-byte number.
  std::string secret = BytesOf(shared.get(), static_cast<int>(kGroupBytes));
  auto key = DeriveKey(secret);
  // Runs whether or not the derivation succeeded.
  Wipe(secret);
  return key;
}

Result<AesKey> DeriveKey(std::string_view shared_secret) {
  // Extract with an empty salt (HMAC pads it to zeros), then one expand
  // round with an empty info: T(1) = HMAC(PRK, 0x01).
  unsigned char prk[EVP_MAX_MD_SIZE];
  unsigned int prk_size = 0;
  unsigned char okm[EVP_MAX_MD_SIZE];
  unsigned int okm_size = 0;
  const unsigned char counter = 1;
  const bool done = HMAC(EVP_sha256(), "", 0, reinterpret_cast<const unsigned char*>(shared_secret.data()),
                         shared_secret.size(), prk, &prk_size) != nullptr &&
                    HMAC(EVP_sha256(), prk, static_cast<int>(prk_size), &counter, 1, okm, &okm_size) != nullptr;
  OPENSSL_cleanse(prk, sizeof prk);
  if (!done || okm_size < AesKey{}.size()) return Fail("cannot derive the Secret Service session key");
  AesKey key{};
  // SHA-256 yields 32 bytes, of which the first 16 become the key.
  std::copy_n(okm, key.size(), key.begin());
  OPENSSL_cleanse(okm, sizeof okm);
  return key;
}

Result<std::string> RandomIV() {
  std::string iv(kBlock, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), static_cast<int>(iv.size())) != 1) {
    return Fail("cannot draw random bytes for the secret");
  }
  return iv;
}

Result<std::string> Encrypt(const AesKey& key, std::string_view iv, std::string_view plain) {
  return RunCipher(true, key, iv, plain);
}

Result<std::string> Decrypt(const AesKey& key, std::string_view iv, std::string_view cipher) {
  // Padding is added even to an empty plaintext, so valid ciphertext has at least 16 bytes and a
  // length that is a multiple of 16.
  if (cipher.empty() || cipher.size() % kBlock != 0) return Fail("the secret's ciphertext has a wrong length");
  return RunCipher(false, key, iv, cipher);
}

void Wipe(std::string& bytes) {
  // Must come before clear(), which sets the size to 0. Unlike a plain memset, this call is not
  // optimised away.
  OPENSSL_cleanse(bytes.data(), bytes.size());
  bytes.clear();
}

void Wipe(AesKey& key) { OPENSSL_cleanse(key.data(), key.size()); }

}  // namespace dovrel::platform::secret
