// The Credential Manager store. Under Wine the entries live in the test
// prefix's registry; on a real machine in the user's own vault, so every
// entry uses a user name no real sign-in has and is removed afterwards.
#include "platform/credentials.hpp"

#include <gtest/gtest.h>

#include <windows.h>
#include <wincred.h>

#include <string>

namespace dovrel::platform {
namespace {

class CredentialManagerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    (void)store.Delete(kService, kUser);
    (void)store.Delete(kService, kOtherUser);
  }

  static constexpr std::string_view kService = "dovrel-test";
  static constexpr std::string_view kUser = "127.0.0.1:7001";
  static constexpr std::string_view kOtherUser = "127.0.0.1:7002";
  Credentials& store = SystemCredentials();
};

TEST_F(CredentialManagerTest, SetGetReplaceDelete) {
  ASSERT_TRUE(store.Set(kService, kUser, "first"));
  const std::string pair = R"({"access_token":"a","refresh_token":"ü","expires_at":"x"})";
  ASSERT_TRUE(store.Set(kService, kUser, pair));
  auto got = store.Get(kService, kUser);
  ASSERT_TRUE(got) << got.error().Message();
  EXPECT_EQ(*got, pair);

  ASSERT_TRUE(store.Delete(kService, kUser));
  auto gone = store.Get(kService, kUser);
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().Is(ErrCredentialNotFound));
}

TEST_F(CredentialManagerTest, EntryIsAGenericCredentialNamedServiceColonUser) {
  ASSERT_TRUE(store.Set(kService, kUser, "secret"));
  PCREDENTIALW cred = nullptr;
  ASSERT_TRUE(::CredReadW(L"dovrel-test:127.0.0.1:7001", CRED_TYPE_GENERIC, 0, &cred));
  EXPECT_EQ(cred->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
  EXPECT_EQ(std::wstring(cred->UserName), L"127.0.0.1:7001");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cred->CredentialBlob),
                        cred->CredentialBlobSize),
            "secret");
  ::CredFree(cred);
}

TEST_F(CredentialManagerTest, MissingEntryIsNotFoundForGetAndDelete) {
  auto got = store.Get(kService, kUser);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().Is(ErrCredentialNotFound));
  auto deleted = store.Delete(kService, kUser);
  ASSERT_FALSE(deleted);
  EXPECT_TRUE(deleted.error().Is(ErrCredentialNotFound));
}

TEST_F(CredentialManagerTest, UserNamesKeepSeparateEntries) {
  ASSERT_TRUE(store.Set(kService, kUser, "one"));
  ASSERT_TRUE(store.Set(kService, kOtherUser, "two"));
  ASSERT_TRUE(store.Delete(kService, kUser));
  auto other = store.Get(kService, kOtherUser);
  ASSERT_TRUE(other);
  EXPECT_EQ(*other, "two");
  EXPECT_FALSE(store.Get(kService, kUser));
  EXPECT_FALSE(store.Get("another-service", kOtherUser));
}

TEST_F(CredentialManagerTest, SecretsUpTo2560BytesFitAndLargerOnesFailWithoutTouchingTheEntry) {
  const std::string largest(2560, 'x');
  ASSERT_TRUE(store.Set(kService, kUser, largest));
  EXPECT_EQ(store.Get(kService, kUser).value_or(""), largest);

  auto r = store.Set(kService, kUser, std::string(2561, 'y'));
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().Is(ErrCredentialNotFound));
  EXPECT_EQ(r.error().Message().find("yyyy"), std::string::npos);  // never the secret
  EXPECT_EQ(store.Get(kService, kUser).value_or(""), largest);
}

}  // namespace
}  // namespace dovrel::platform
