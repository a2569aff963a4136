/*
 * Checks that the home folder comes from HOME when it holds a value and from the account database
 * otherwise.
 */
#include "platform/home.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "support/temp_home.hpp"

namespace dovrel::platform {
namespace {

TEST(HomeDirTest, PrefersHomeVariable) {
  testing::ScopedEnv home("HOME", "/somewhere/else");
  EXPECT_EQ(HomeDir().value(), "/somewhere/else");
}

TEST(HomeDirTest, FallsBackToAccountDatabase) {
  const passwd* pw = ::getpwuid(::getuid());
  ASSERT_NE(pw, nullptr);
  // An empty HOME must be treated like an unset one, or paths built on it would be relative.
  for (std::optional<std::string> value : {std::optional<std::string>(""), std::optional<std::string>()}) {
    testing::ScopedEnv home("HOME", value);
    EXPECT_EQ(HomeDir().value(), pw->pw_dir);
  }
}

}  // namespace
}  // namespace dovrel::platform
