// Tests that need the process to sit on a console. ctest runs the Windows
// platform tests inside a pseudo-terminal (Wine then gives them a console)
// and sets DOVREL_CONSOLE=1, so there a missing console is a failure, not a
// skip.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/terminal_info.hpp"

namespace dovrel::testing {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (platform::IsTerminal(0) && platform::IsTerminal(1)) return;
    if (std::getenv("DOVREL_CONSOLE") != nullptr) {
      FAIL() << "standard input and output are not a console";
    }
    GTEST_SKIP() << "needs a console on standard input and output";
  }
};

}  // namespace dovrel::testing
