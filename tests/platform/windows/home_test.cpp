// The home folder comes from %USERPROFILE%, else the shell's profile folder.
#include "platform/home.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace dovrel::platform {
namespace {

/// Sets %USERPROFILE% (in the C runtime's copy and the process's) for a test.
class ScopedProfile {
 public:
  explicit ScopedProfile(const wchar_t* value) {
    if (const wchar_t* old = ::_wgetenv(L"USERPROFILE")) saved_ = old;
    ::_wputenv_s(L"USERPROFILE", value);
  }
  ~ScopedProfile() { ::_wputenv_s(L"USERPROFILE", saved_ ? saved_->c_str() : L""); }

 private:
  std::optional<std::wstring> saved_;
};

TEST(HomeDirTest, PrefersUserProfileInUtf8) {
  ScopedProfile profile(L"C:\\Users\\Zo\u00eb");
  auto home = HomeDir();
  ASSERT_TRUE(home) << home.error().Message();
  EXPECT_EQ(*home, "C:\\Users\\Zoë");
}

TEST(HomeDirTest, EmptyUserProfileFallsBackToTheProfileFolder) {
  std::wstring real;
  if (const wchar_t* old = ::_wgetenv(L"USERPROFILE")) real = old;
  ScopedProfile profile(L"");  // an empty value removes the variable
  auto home = HomeDir();
  ASSERT_TRUE(home) << home.error().Message();
  EXPECT_FALSE(home->empty());
  EXPECT_NE(home->find(':'), std::string::npos) << *home;  // a drive path
}

}  // namespace
}  // namespace dovrel::platform
