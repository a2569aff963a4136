// The name of the operating system the program was built for, in lower
// case, as the assistant is told it ("linux", "darwin", "windows"). It is a
// property of the build, not something looked up at run time.
#pragma once

#include <string_view>

namespace dovrel::platform {

extern const std::string_view kOSName;

}  // namespace dovrel::platform
