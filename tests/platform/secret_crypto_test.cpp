// The encrypted session's key exchange, key derivation and cipher, against
// published vectors (RFC 5869, NIST SP 800-38A) and against each other.
#include "platform/posix/secret_crypto.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/unhex.hpp"

namespace dovrel::platform::secret {
namespace {

using dovrel::testing::Unhex;

std::string KeyBytes(const AesKey& key) { return std::string(key.begin(), key.end()); }

// std::copy does not check lengths: the hex must decode to no more bytes than an AesKey holds, and
// fewer would leave zeros at the end.
AesKey KeyOf(std::string_view hex) {
  const std::string bytes = Unhex(hex);
  AesKey key{};
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

// RFC 2409's 1024-bit MODP prime.
const std::string kPrime = Unhex(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF");

TEST(SecretCrypto, HkdfMatchesRfc5869WithEmptySaltAndInfo) {
  // Test case 3 of RFC 5869: the first 16 bytes of its output key.
  auto key = DeriveKey(Unhex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"));
  ASSERT_TRUE(key);
  EXPECT_EQ(KeyBytes(*key), Unhex("8da4e775a563c18f715f802a063c5a31"));
}

TEST(SecretCrypto, AesCbcMatchesNistVectorAndPadsWithPkcs7) {
  const AesKey key = KeyOf("2b3f4c92420bce57e3989dce43c2c7c5");
  const std::string iv = Unhex("009e604a6e419cd6a010ed980eea3d8a");
  const std::string plain = Unhex("6bc1bee22e409f96e93d7e117393172a");
  auto cipher = Encrypt(key, iv, plain);
  ASSERT_TRUE(cipher);
  // The NIST block, then a whole block of padding (16 x 0x10).
  EXPECT_EQ(*cipher, Unhex("7649abac8119b246cee98e9b12e9197d8964e0b149c10b7b682e6e39aaeb731c"));
  // Decrypting must take the whole padding block off again: 32 bytes in, 16 out.
  auto back = Decrypt(key, iv, *cipher);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, plain);
}

TEST(SecretCrypto, BadCiphertextsAreErrorsThatNameNoSecret) {
  const AesKey key = KeyOf("2b3f4c92420bce57e3989dce43c2c7c5");
  const std::string iv(16, '\x01');
  auto cipher = Encrypt(key, iv, "token-value-123");
  ASSERT_TRUE(cipher);
  // The text has 15 bytes, so a single padding byte fills the block and nothing else is added.
  EXPECT_EQ(cipher->size(), 16u);

  // The ciphertext carries no tag, so a wrong key shows up as broken padding after decrypting.
  // Some wrong keys would give valid padding by chance; the fixed keys and IV keep the outcome the
  // same in every run.
  const AesKey wrong = KeyOf("009e604a6e419cd6a010ed980eea3d8a");
  const std::pair<const char*, Result<std::string>> cases[] = {
      {"wrong key", Decrypt(wrong, iv, *cipher)},
      {"empty", Decrypt(key, iv, "")},
      {"not whole blocks", Decrypt(key, iv, cipher->substr(0, 15))},
      {"short IV", Decrypt(key, iv.substr(0, 8), *cipher)},
  };
  for (const auto& [name, result] : cases) {
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error().Message().find("token-value"), std::string::npos) << name;
  }
  // The IV must be one block of 16 bytes for encrypting too; this one has 5.
  EXPECT_FALSE(Encrypt(key, "short", "x"));
}

TEST(SecretCrypto, BothSidesOfTheExchangeDeriveTheSameKey) {
  auto ours = DhKeyPair::Generate();
  auto theirs = DhKeyPair::Generate();
  auto other = DhKeyPair::Generate();
  ASSERT_TRUE(ours && theirs && other);
  // The group has 1024 bits, so a public value fits in 128 bytes. It is an upper bound, not an
  // equality, because a value with leading zero bytes may be shorter.
  EXPECT_LE(ours->PublicKey().size(), 128u);
  EXPECT_NE(ours->PublicKey(), theirs->PublicKey());

  // Each side raises the other's public value to its own private exponent, which gives the same
  // number on both sides. A third party's value must lead to a different key.
  auto a = ours->SharedKey(theirs->PublicKey());
  auto b = theirs->SharedKey(ours->PublicKey());
  auto c = ours->SharedKey(other->PublicKey());
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(KeyBytes(*a), KeyBytes(*b));
  EXPECT_NE(KeyBytes(*a), KeyBytes(*c));

  // What one side encrypts the other reads.
  auto iv = RandomIV();
  ASSERT_TRUE(iv);
  auto cipher = Encrypt(*a, *iv, R"({"refresh_token":"ü"})");
  ASSERT_TRUE(cipher);
  auto plain = Decrypt(*b, *iv, *cipher);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, R"({"refresh_token":"ü"})");
}

TEST(SecretCrypto, PeerValuesOutsideTheGroupAreRefused) {
  auto ours = DhKeyPair::Generate();
  ASSERT_TRUE(ours);
  std::string prime_minus_one = kPrime;
  // The prime ends in 0xFF, so lowering the last byte to 0xFE gives p - 1 without a borrow.
  prime_minus_one.back() = static_cast<char>(prime_minus_one.back() - 1);
  // Zero, one and p - 1 would force the shared number to 0, 1 or p - 1 whatever our private
  // exponent is, and p counts as zero. The 128-byte form of one shows that the number has to be
  // judged, not its length.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"zero", std::string(1, '\0')},
      {"one", std::string(1, '\1')},
      {"one with leading zeros", std::string(127, '\0') + '\1'},
      {"p - 1", prime_minus_one},
      {"p", kPrime},
      {"longer than the group", std::string(129, '\x02')},
  };
  for (const auto& [name, peer] : cases) {
    EXPECT_FALSE(ours->SharedKey(peer)) << name;
  }
  // One byte is enough: a short value is not refused for its length.
  EXPECT_TRUE(ours->SharedKey(std::string(1, '\2'))) << "the generator itself is a valid peer value";
}

}  // namespace
}  // namespace dovrel::platform::secret
