// The processor architecture the program was built for, in the short form
// release names use ("amd64", "arm64", "386", "arm"). A property of the
// build, like the operating system's name.
#pragma once

#include <string_view>

namespace dovrel::platform {

extern const std::string_view kArchName;

}  // namespace dovrel::platform
