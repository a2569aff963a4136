#include "platform/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "support/temp_home.hpp"

namespace dovrel::platform {
namespace {

using FilesTest = testing::TempHomeTest;

TEST(PathTest, JoinAndParent) {
  EXPECT_EQ(JoinPath("/home/a", ".dovrel"), "/home/a/.dovrel");
  EXPECT_EQ(JoinPath("/home/a/", ".dovrel"), "/home/a/.dovrel");
  EXPECT_EQ(JoinPath("", "x"), "x");
  EXPECT_EQ(ParentDir("/home/a/.dovrel/config.toml"), "/home/a/.dovrel");
  EXPECT_EQ(ParentDir("/config.toml"), "/");
  EXPECT_EQ(ParentDir("config.toml"), ".");
}

TEST_F(FilesTest, MissingFileIsRecognisable) {
  auto r = ReadFile(home() + "/nothing");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().Is(ErrNotExist));
  EXPECT_EQ(r.error().Message(), "open " + home() + "/nothing: no such file or directory");
  EXPECT_FALSE(PathExists(home() + "/nothing").value());
  EXPECT_FALSE(PathExists(home() + "/nothing/below").value());
  EXPECT_TRUE(PathExists(home()).value());
}

TEST_F(FilesTest, MakeDirsCreatesAncestorsWithTheMode) {
  ::mode_t old = ::umask(0);
  auto r = MakeDirs(home() + "/a/b/c", 0700);
  ::umask(old);
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(mode(home() + "/a"), 0700u);
  EXPECT_EQ(mode(home() + "/a/b/c"), 0700u);
  EXPECT_TRUE(MakeDirs(home() + "/a/b", 0755));  // existing: left alone
  EXPECT_EQ(mode(home() + "/a/b"), 0700u);
  write(home() + "/file", "x");
  auto bad = MakeDirs(home() + "/file/sub", 0700);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Message(), "mkdir " + home() + "/file: not a directory");
}

TEST_F(FilesTest, WriteFileAtomicSetsExactModeAndReplacesWhole) {
  const std::string path = home() + "/out.md";
  write(path, "a much longer old content that must vanish entirely\n");
  ::mode_t old = ::umask(077);  // the mode is exact, whatever the umask says
  auto r = WriteFileAtomic(path, "new\n", 0644);
  ::umask(old);
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(read(path), "new\n");
  EXPECT_EQ(mode(path), 0644u);
  ASSERT_TRUE(WriteFileAtomic(path, "", 0600));
  EXPECT_EQ(read(path), "");
  EXPECT_EQ(mode(path), 0600u);
}

TEST_F(FilesTest, FailedWriteKeepsOldContentAndRemovesTemporaryFile) {
  const std::string path = home() + "/keep.toml";
  write(path, "old\n");
  {
    testing::FileSizeLimit limit(16);
    auto r = WriteFileAtomic(path, std::string(1000, 'x'), 0600);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Message(), "write " + path + ": file too large");
  }
  EXPECT_EQ(read(path), "old\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(FilesTest, TemporariesOfKilledWritersAreRemovedOnTheNextWrite) {
  namespace fs = std::filesystem;
  const auto aged = [&](const std::string& name, std::chrono::seconds age) {
    write(home() + "/" + name, "{\"half\":");
    fs::last_write_time(home() + "/" + name, fs::file_time_type::clock::now() - age);
  };
  aged(".new.json.dovrel-tmp-Ab3xYz", std::chrono::seconds(120));   // a killed save of this file
  aged(".new.json.dovrel-tmp-Qr5tUv", std::chrono::seconds(5));     // a writer at work
  aged(".old.json.dovrel-tmp-Cd4eFg", std::chrono::seconds(3600));  // another file's: its own write sweeps it
  aged(".new.json.tmp-Ab12Cd", std::chrono::seconds(3600));         // another program's (an editor's draft)
  aged(".draft.txt.tmp-Ab12Cd", std::chrono::seconds(3600));        // another program's
  aged(".new.json.dovrel-tmp-short", std::chrono::seconds(120));    // not ours: 5 characters
  aged("old.json", std::chrono::seconds(3600));
  ASSERT_TRUE(WriteFileAtomic(home() + "/new.json", "{}", 0600));
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(home())) left.insert(e.path().filename().string());
  EXPECT_EQ(left,
            (std::set<std::string>{".new.json.dovrel-tmp-Qr5tUv", ".old.json.dovrel-tmp-Cd4eFg", ".new.json.tmp-Ab12Cd",
                                   ".draft.txt.tmp-Ab12Cd", ".new.json.dovrel-tmp-short", "old.json", "new.json"}));
}

TEST_F(FilesTest, WriteIntoMissingFolderFails) {
  auto r = WriteFileAtomic(home() + "/no/such/file", "x", 0600);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().Is(ErrNotExist));
}

}  // namespace
}  // namespace dovrel::platform
