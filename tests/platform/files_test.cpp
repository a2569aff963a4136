/*
 * Exercises the file helpers on real files in a temporary home folder: listing, path tests, making
 * folders and replacing files whole. A write goes to a temporary file beside the target, which
 * takes the target's place only on success. The tests therefore look at the folder as well as the
 * content, since a failed write must keep the old file and leave nothing extra behind.
 */
#include "platform/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "support/temp_home.hpp"

namespace dovrel::platform {
namespace {

using FilesTest = testing::TempHomeTest;

TEST(PathTest, JoinAndParent) {
  // JoinPath puts exactly one slash between the parts and none after an empty folder. ParentDir
  // gives "/" for a file in the root and "." for a bare name, so its result can be used as a
  // folder in each case.
  EXPECT_EQ(JoinPath("/home/a", ".dovrel"), "/home/a/.dovrel");
  EXPECT_EQ(JoinPath("/home/a/", ".dovrel"), "/home/a/.dovrel");
  EXPECT_EQ(JoinPath("", "x"), "x");
  EXPECT_EQ(ParentDir("/home/a/.dovrel/config.toml"), "/home/a/.dovrel");
  EXPECT_EQ(ParentDir("/config.toml"), "/");
  EXPECT_EQ(ParentDir("config.toml"), ".");
}

// Every entry's kind comes from the listing; a link is a link, whatever it
// points to, and a pipe is neither a file nor a folder.
TEST_F(FilesTest, ListFolderNamesEveryEntryAndItsKind) {
  const std::string dir = Home() + "/list";
  std::filesystem::create_directories(dir + "/sub/inner");
  std::ofstream(dir + "/file.txt") << "x";
  std::ofstream(dir + "/.hidden");
  std::ofstream(dir + "/a name longer than any short string.txt");
  std::filesystem::create_directory_symlink(dir + "/sub", dir + "/to_sub");
  std::filesystem::create_symlink(dir + "/file.txt", dir + "/to_file");
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
  auto listed = ListFolder(dir);
  ASSERT_TRUE(listed) << listed.error().Message();
  std::set<std::pair<std::string, EntryKind>> got;
  // The set makes the comparison independent of the order in which the system lists entries. It
  // would also hide a repeated entry, which is why the sizes are compared at the end.
  for (const FolderListing::Entry& e : listed->entries) got.emplace(listed->Name(e), e.kind);
  EXPECT_EQ(got,
            (std::set<std::pair<std::string, EntryKind>>{{".hidden", EntryKind::File},
                                                         {"a name longer than any short string.txt", EntryKind::File},
                                                         {"file.txt", EntryKind::File},
                                                         {"pipe", EntryKind::Special},
                                                         {"sub", EntryKind::Folder},
                                                         {"to_file", EntryKind::Link},
                                                         {"to_sub", EntryKind::Link}}));
  EXPECT_EQ(listed->entries.size(), got.size()) << "an entry listed twice";
}

TEST_F(FilesTest, ListFolderFailsOnWhatIsNoFolder) {
  std::ofstream(Home() + "/plain") << "x";
  for (const std::string& path : {Home() + "/missing", Home() + "/plain"}) {
    SCOPED_TRACE(path);
    auto listed = ListFolder(path);
    ASSERT_FALSE(listed);
    EXPECT_TRUE(listed.error().Message().starts_with("open folder " + path + ": ")) << listed.error().Message();
  }
}

TEST_F(FilesTest, MissingFileIsRecognisable) {
  auto r = ReadFile(Home() + "/nothing");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().Is(ErrNotExist));
  EXPECT_EQ(r.error().Message(), "open " + Home() + "/nothing: no such file or directory");
  // A missing path is a normal answer of false and not an error, even when its parent folder is
  // missing too.
  EXPECT_FALSE(PathExists(Home() + "/nothing").value());
  EXPECT_FALSE(PathExists(Home() + "/nothing/below").value());
  EXPECT_TRUE(PathExists(Home()).value());
}

TEST_F(FilesTest, MakeDirsCreatesAncestorsWithTheMode) {
  ::mode_t old = ::umask(0);
  // The umask is cleared so that it cannot take bits from the requested mode. It belongs to the
  // whole process, so it is put back before the first assertion can leave the test.
  auto r = MakeDirs(Home() + "/a/b/c", 0700);
  ::umask(old);
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(Mode(Home() + "/a"), 0700u);
  EXPECT_EQ(Mode(Home() + "/a/b/c"), 0700u);
  EXPECT_TRUE(MakeDirs(Home() + "/a/b", 0755));  // existing: left alone
  EXPECT_EQ(Mode(Home() + "/a/b"), 0700u);
  Write(Home() + "/file", "x");
  auto bad = MakeDirs(Home() + "/file/sub", 0700);
  ASSERT_FALSE(bad);
  // The error names the ancestor that stands in the way, not the full path that was asked for.
  EXPECT_EQ(bad.error().Message(), "mkdir " + Home() + "/file: not a directory");
}

TEST_F(FilesTest, WriteFileAtomicSetsExactModeAndReplacesWhole) {
  const std::string path = Home() + "/out.md";
  // The old content is longer than the new, so writing over it in place without truncation would
  // leave a tail behind.
  Write(path, "a much longer old content that must vanish entirely\n");
  ::mode_t old = ::umask(077);  // the mode is exact, whatever the umask says
  // A umask of 077 would cut 0644 down to 0600 on a plain create, so the mode has to be set
  // explicitly.
  auto r = WriteFileAtomic(path, "new\n", 0644);
  ::umask(old);
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(Read(path), "new\n");
  EXPECT_EQ(Mode(path), 0644u);
  // The second write replaces the file with an empty one and narrows its mode, so neither content
  // nor mode is carried over.
  ASSERT_TRUE(WriteFileAtomic(path, "", 0600));
  EXPECT_EQ(Read(path), "");
  EXPECT_EQ(Mode(path), 0600u);
}

TEST_F(FilesTest, FailedWriteKeepsOldContentAndRemovesTemporaryFile) {
  const std::string path = Home() + "/keep.toml";
  Write(path, "old\n");
  {
    // The limit of 16 bytes makes the write of 1000 fail part-way. The inner scope lifts it again
    // before the rest of the test.
    testing::FileSizeLimit limit(16);
    auto r = WriteFileAtomic(path, std::string(1000, 'x'), 0600);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Message(), "write " + path + ": file too large");
  }
  EXPECT_EQ(Read(path), "old\n");
  // One entry means that only keep.toml is left and the temporary file is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Home()), std::filesystem::directory_iterator()), 1);
}

TEST_F(FilesTest, PiecesMakeTheFileAndAFailedOneKeepsTheOld) {
  const std::string path = Home() + "/pieces.json";
  ASSERT_TRUE(WriteFileAtomicPieces(
      path,
      [](const PieceWriter& write) -> Result<> {
        // An empty piece adds nothing and does not end the file; the pieces are joined without
        // separators.
        for (std::string_view piece : {"{\"a\":", "", "[1,2]", "}"}) {
          if (auto r = write(piece); !r) return r;
        }
        return {};
      },
      0600));
  EXPECT_EQ(Read(path), "{\"a\":[1,2]}");
  EXPECT_EQ(Mode(path), 0600u);

  auto r = WriteFileAtomicPieces(
      path,
      [](const PieceWriter& write) -> Result<> {
        // The first piece is written successfully before the callback gives up. Its error comes
        // back unchanged, and the half-written text must never reach the target.
        if (auto w = write("{\"half\":"); !w) return w;
        return Fail("encode: gave up");
      },
      0600);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "encode: gave up");
  EXPECT_EQ(Read(path), "{\"a\":[1,2]}");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Home()), std::filesystem::directory_iterator()), 1);
}

TEST_F(FilesTest, TemporariesOfKilledWritersAreRemovedOnTheNextWrite) {
  namespace fs = std::filesystem;
  // Makes a file and moves its modification time into the past, because age is what separates an
  // abandoned temporary file from one in use.
  const auto aged = [&](const std::string& name, std::chrono::seconds age) {
    Write(Home() + "/" + name, "{\"half\":");
    fs::last_write_time(Home() + "/" + name, fs::file_time_type::clock::now() - age);
  };
  aged(".new.json.dovrel-tmp-Ab3xYz", std::chrono::seconds(120));   // a killed save of this file
  aged(".new.json.dovrel-tmp-Qr5tUv", std::chrono::seconds(5));     // a writer at work
  aged(".old.json.dovrel-tmp-Cd4eFg", std::chrono::seconds(3600));  // another file's: its own write sweeps it
  aged(".new.json.tmp-Ab12Cd", std::chrono::seconds(3600));         // another program's (an editor's draft)
  aged(".draft.txt.tmp-Ab12Cd", std::chrono::seconds(3600));        // another program's
  aged(".new.json.dovrel-tmp-short", std::chrono::seconds(120));    // not ours: 5 characters
  aged("old.json", std::chrono::seconds(3600));
  // Only the 120-second-old file that matches new.json's own pattern with six final characters is
  // swept. The one aged 5 seconds may belong to a running writer and stays, as do the names that
  // differ.
  ASSERT_TRUE(WriteFileAtomic(Home() + "/new.json", "{}", 0600));
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(Home())) left.insert(e.path().filename().string());
  EXPECT_EQ(left,
            (std::set<std::string>{".new.json.dovrel-tmp-Qr5tUv", ".old.json.dovrel-tmp-Cd4eFg", ".new.json.tmp-Ab12Cd",
                                   ".draft.txt.tmp-Ab12Cd", ".new.json.dovrel-tmp-short", "old.json", "new.json"}));
}

TEST_F(FilesTest, WriteIntoMissingFolderFails) {
  // The write does not create missing folders; a caller that needs them must call MakeDirs first.
  auto r = WriteFileAtomic(Home() + "/no/such/file", "x", 0600);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().Is(ErrNotExist));
}

}  // namespace
}  // namespace dovrel::platform
