// What every system credential store must do, whatever holds the entries:
// the Secret Service on Linux, the Credential Manager on Windows. Each
// platform's test file instantiates the suite with a setting type naming the
// service to use and whether the real store may be touched here.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/credentials.hpp"

namespace dovrel::platform::testing {

// Runs one set of typed tests against the store that SystemCredentials() returns, writing under
// the service name Setting supplies. SetUp skips the test when Setting::Available() is false.
// Entries live in the store, not in the fixture, so TearDown removes both users' entries and the
// next test starts without them.
template <class Setting>
class CredentialsContract : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Setting::Available()) GTEST_SKIP() << Setting::kWhyUnavailable;
  }
  // Results are dropped because an entry may be absent: SetGetReplaceDelete deletes kUser itself
  // and never sets kOtherUser.
  void TearDown() override {
    (void)store_.Delete(kService, kUser);
    (void)store_.Delete(kService, kOtherUser);
  }

  static constexpr std::string_view kService = Setting::kService;
  static constexpr std::string_view kUser = "127.0.0.1:7001";
  static constexpr std::string_view kOtherUser = "127.0.0.1:7002";
  Credentials& store_ = SystemCredentials();
};

TYPED_TEST_SUITE_P(CredentialsContract);

TYPED_TEST_P(CredentialsContract, SetGetReplaceDelete) {
  // The base class depends on the type parameter, so its members are only found through this->.
  ASSERT_TRUE(this->store_.Set(this->kService, this->kUser, "first"));
  // Quotes and a non-ASCII letter must come back unchanged.
  const std::string pair = R"({"access_token":"a","refresh_token":"ü","expires_at":"x"})";
  // A second Set for the same service and user must replace "first", not fail.
  ASSERT_TRUE(this->store_.Set(this->kService, this->kUser, pair));
  auto got = this->store_.Get(this->kService, this->kUser);
  ASSERT_TRUE(got) << got.error().Message();
  EXPECT_EQ(*got, pair);

  ASSERT_TRUE(this->store_.Delete(this->kService, this->kUser));
  auto gone = this->store_.Get(this->kService, this->kUser);
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().Is(ErrCredentialNotFound));
}

TYPED_TEST_P(CredentialsContract, MissingEntryIsNotFoundForGetAndDelete) {
  auto got = this->store_.Get(this->kService, this->kUser);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().Is(ErrCredentialNotFound));
  auto deleted = this->store_.Delete(this->kService, this->kUser);
  ASSERT_FALSE(deleted);
  EXPECT_TRUE(deleted.error().Is(ErrCredentialNotFound));
}

TYPED_TEST_P(CredentialsContract, UserNamesKeepSeparateEntries) {
  ASSERT_TRUE(this->store_.Set(this->kService, this->kUser, "one"));
  ASSERT_TRUE(this->store_.Set(this->kService, this->kOtherUser, "two"));
  ASSERT_TRUE(this->store_.Delete(this->kService, this->kUser));
  auto other = this->store_.Get(this->kService, this->kOtherUser);
  ASSERT_TRUE(other);
  EXPECT_EQ(*other, "two");
  EXPECT_FALSE(this->store_.Get(this->kService, this->kUser));
  // kOtherUser still has "two" under kService here, so only the different service name can make
  // this Get fail.
  EXPECT_FALSE(this->store_.Get("another-service", this->kOtherUser));
}

// A new TYPED_TEST_P must be listed here too, or it is not run for the instantiated types.
REGISTER_TYPED_TEST_SUITE_P(CredentialsContract, SetGetReplaceDelete, MissingEntryIsNotFoundForGetAndDelete,
                            UserNamesKeepSeparateEntries);

}  // namespace dovrel::platform::testing
