// The real credential store. These tests write to the Secret Service, so they
// run only inside scripts/with-keyring (tests/e2e/keyring.sh starts them
// there); in a plain test run they are skipped rather than touch a keyring
// that belongs to the user.
#include "platform/credentials.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace dovrel::platform {
namespace {

class SystemCredentialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DOVREL_KEYRING") == nullptr) {
      GTEST_SKIP() << "needs the private keyring of scripts/with-keyring";
    }
  }
  void TearDown() override {
    (void)store.Delete(kService, kUser);
    (void)store.Delete(kService, kOtherUser);
  }

  static constexpr std::string_view kService = "dovrel";
  static constexpr std::string_view kUser = "127.0.0.1:7001";
  static constexpr std::string_view kOtherUser = "127.0.0.1:7002";
  Credentials& store = SystemCredentials();
};

TEST_F(SystemCredentialsTest, SetGetReplaceDelete) {
  ASSERT_TRUE(store.Set(kService, kUser, "first"));
  ASSERT_TRUE(store.Set(kService, kUser, R"({"access_token":"a","refresh_token":"ü"})"));
  auto got = store.Get(kService, kUser);
  ASSERT_TRUE(got) << got.error().Message();
  EXPECT_EQ(*got, R"({"access_token":"a","refresh_token":"ü"})");

  ASSERT_TRUE(store.Delete(kService, kUser));
  auto gone = store.Get(kService, kUser);
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().Is(ErrCredentialNotFound));
}

TEST_F(SystemCredentialsTest, MissingEntryIsNotFoundForGetAndDelete) {
  auto got = store.Get(kService, kUser);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().Is(ErrCredentialNotFound));
  auto deleted = store.Delete(kService, kUser);
  ASSERT_FALSE(deleted);
  EXPECT_TRUE(deleted.error().Is(ErrCredentialNotFound));
}

TEST_F(SystemCredentialsTest, UserNamesKeepSeparateEntries) {
  ASSERT_TRUE(store.Set(kService, kUser, "one"));
  ASSERT_TRUE(store.Set(kService, kOtherUser, "two"));
  ASSERT_TRUE(store.Delete(kService, kUser));
  auto other = store.Get(kService, kOtherUser);
  ASSERT_TRUE(other);
  EXPECT_EQ(*other, "two");
  EXPECT_FALSE(store.Get(kService, kUser));
  EXPECT_FALSE(store.Get("another-service", kOtherUser));
}

}  // namespace
}  // namespace dovrel::platform
