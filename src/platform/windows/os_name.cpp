/*
 * Supplies the Windows value of the platform's operating system name.
 */
#include "platform/os_name.hpp"

namespace dovrel::platform {

const std::string_view kOSName = "windows";

}  // namespace dovrel::platform
