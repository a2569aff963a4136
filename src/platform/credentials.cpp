// The part of the credential store shared by every operating system.
#include "platform/credentials.hpp"

namespace dovrel::platform {

const Error ErrCredentialNotFound = Error::Sentinel("credential not found");

}  // namespace dovrel::platform
