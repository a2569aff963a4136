// The console cannot be asked for its background: the query gives nothing at
// once (answers then keep the dark palette unless the setting says
// otherwise), and the answer parser is the same as on POSIX.
#include "platform/terminal_background.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace dovrel::platform {
namespace {

TEST(QueryBackgroundColorTest, ConsoleGivesNoColourWithoutWaiting) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(QueryBackgroundColor(0, 1, std::chrono::seconds(10)), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(ParseBackgroundAnswer("\x1b]11;rgb:ffff/ffff/ffff\x07"), "#FFFFFF");
}

}  // namespace
}  // namespace dovrel::platform
