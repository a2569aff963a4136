// The real credential store. These tests write to the Secret Service, so they
// run only inside scripts/with-keyring (tests/e2e/keyring.sh starts them
// there); in a plain test run they are skipped rather than touch a keyring
// that belongs to the user.
#include <cstdlib>

#include "platform/credentials_contract.hpp"

namespace dovrel::platform::testing {
namespace {

struct PrivateKeyring {
  static constexpr std::string_view kService = "dovrel";
  static constexpr const char* kWhyUnavailable = "needs the private keyring of scripts/with-keyring";
  static bool Available() { return std::getenv("DOVREL_KEYRING") != nullptr; }
};

INSTANTIATE_TYPED_TEST_SUITE_P(SecretService, CredentialsContract, PrivateKeyring);

}  // namespace
}  // namespace dovrel::platform::testing
