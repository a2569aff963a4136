// The names the assistant is told for this build (system prompt, /version).
#include <gtest/gtest.h>

#include "platform/arch_name.hpp"
#include "platform/os_name.hpp"

namespace dovrel::platform {
namespace {

TEST(BuildNamesTest, WindowsOnAmd64) {
  EXPECT_EQ(kOSName, "windows");
  EXPECT_EQ(kArchName, "amd64");
}

}  // namespace
}  // namespace dovrel::platform
