// The Credential Manager store. Under Wine the entries live in the test
// prefix's registry; on a real machine in the user's own vault, so every
// entry uses a user name no real sign-in has and is removed afterwards.
// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include <string>

#include "platform/credentials_contract.hpp"

namespace dovrel::platform::testing {
namespace {

// The shared suite, plus what only the Credential Manager shows: the entry's
// form and its size limit.
struct CredentialManager {
  static constexpr std::string_view kService = "dovrel-test";
  static constexpr const char* kWhyUnavailable = "";
  static bool Available() { return true; }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Windows, CredentialsContract, CredentialManager);

using CredentialManagerTest = CredentialsContract<CredentialManager>;

TEST_F(CredentialManagerTest, EntryIsAGenericCredentialNamedServiceColonUser) {
  ASSERT_TRUE(store_.Set(kService, kUser, "secret"));
  PCREDENTIALW cred = nullptr;
  ASSERT_TRUE(::CredReadW(L"dovrel-test:127.0.0.1:7001", CRED_TYPE_GENERIC, 0, &cred));
  EXPECT_EQ(cred->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
  EXPECT_EQ(std::wstring(cred->UserName), L"127.0.0.1:7001");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cred->CredentialBlob), cred->CredentialBlobSize), "secret");
  ::CredFree(cred);
}

TEST_F(CredentialManagerTest, SecretsUpTo2560BytesFitAndLargerOnesFailWithoutTouchingTheEntry) {
  const std::string largest(2560, 'x');
  ASSERT_TRUE(store_.Set(kService, kUser, largest));
  EXPECT_EQ(store_.Get(kService, kUser).value_or(""), largest);

  auto r = store_.Set(kService, kUser, std::string(2561, 'y'));
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().Is(ErrCredentialNotFound));
  EXPECT_EQ(r.error().Message().find("yyyy"), std::string::npos);  // never the secret
  EXPECT_EQ(store_.Get(kService, kUser).value_or(""), largest);
}

}  // namespace
}  // namespace dovrel::platform::testing
