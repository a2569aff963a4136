// A throw-away folder for one Windows platform test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace dovrel::testing {

// Each test gets its own folder: SetUp makes it, the helpers work on UTF-8 paths inside it, and
// TearDown deletes it with its contents.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    root_ = std::filesystem::temp_directory_path() / ("dovrel-test-" + std::to_string(seed()) + std::to_string(seed()));
    // create_directory returns false when the folder already exists, so a name clash fails the
    // test before it can touch someone else's files.
    ASSERT_TRUE(std::filesystem::create_directory(root_));
  }
  void TearDown() override {
    std::error_code ec;
    // With the error code the call does not throw, and a folder that cannot be deleted does not
    // fail the test.
    std::filesystem::remove_all(root_, ec);
  }

  /// `name` inside the folder, as the program's UTF-8 text.
  std::string Path(const std::string& name = "") const {
    // Joining an empty name would add a trailing separator, so the root is returned as it is.
    auto p = name.empty() ? root_ : root_ / std::filesystem::u8path(name);
    auto text = p.u8string();
    // Copying by iterators works whether u8string gives char or char8_t.
    return std::string(text.begin(), text.end());
  }
  static void Write(const std::string& file, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on file before the
    // caller goes on.
    std::ofstream(std::filesystem::u8path(file), std::ios::binary) << text;
  }
  static std::string Read(const std::string& file) {
    std::ifstream in(std::filesystem::u8path(file), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  /// Names of the entries of the folder.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    // Subfolders are not entered and the order is not fixed; a test that expects several names
    // sorts them.
    for (const auto& e : std::filesystem::directory_iterator(root_)) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace dovrel::testing
