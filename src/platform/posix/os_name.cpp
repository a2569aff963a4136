/*
 * Fixes the system's name at compile time; targets other than Apple and FreeBSD get "linux".
 */
#include "platform/os_name.hpp"

namespace dovrel::platform {

#if defined(__APPLE__)
const std::string_view kOSName = "darwin";
#elif defined(__FreeBSD__)
const std::string_view kOSName = "freebsd";
#else
const std::string_view kOSName = "linux";
#endif

}  // namespace dovrel::platform
