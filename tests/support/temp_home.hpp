// A throw-away home folder and working folder for one test, with the
// environment variables the configuration reads saved and restored.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace dovrel::testing {

/// Sets (or with nullopt unsets) an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

/// Caps the size of files this process writes (writes past it fail with
/// EFBIG instead of raising SIGXFSZ) for the life of the object.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = old_;
    lower.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_handler_;
};

class TempHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "dovrel-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::filesystem::create_directories(Home());
    std::filesystem::create_directories(Cwd());
    env_.emplace_back(std::make_unique<ScopedEnv>("HOME", Home()));
    env_.emplace_back(std::make_unique<ScopedEnv>("DOVREL_API_URL", std::nullopt));
    env_.emplace_back(std::make_unique<ScopedEnv>("DOVREL_NO_ANIM", std::nullopt));
  }
  void TearDown() override {
    env_.clear();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  std::string Home() const { return root_ + "/home"; }
  std::string Cwd() const { return root_ + "/project"; }
  std::string UserFile() const { return Home() + "/.dovrel/config.toml"; }
  std::string ProjectFile() const { return Cwd() + "/.dovrel/config.toml"; }

  static void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static unsigned Mode(const std::string& path) {
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }

  /// Sets a variable until the end of the test.
  void SetEnv(const char* name, std::optional<std::string> value) {
    env_.emplace_back(std::make_unique<ScopedEnv>(name, std::move(value)));
  }

 private:
  std::string root_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

}  // namespace dovrel::testing
