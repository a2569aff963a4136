#include "platform/arch_name.hpp"

namespace dovrel::platform {

// The compilers' own names for the target: GCC and Clang, then MSVC.
#if defined(__x86_64__) || defined(_M_X64)
const std::string_view kArchName = "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
const std::string_view kArchName = "arm64";
#elif defined(__i386__) || defined(_M_IX86)
const std::string_view kArchName = "386";
#elif defined(__arm__) || defined(_M_ARM)
const std::string_view kArchName = "arm";
#elif defined(__riscv) && __riscv_xlen == 64
const std::string_view kArchName = "riscv64";
#else
const std::string_view kArchName = "unknown";
#endif

}  // namespace dovrel::platform
