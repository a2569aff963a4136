// Whole-file writes and paths on Windows: backslash paths, replacing an
// existing file through MoveFileEx, UTF-8 names, missing files.
#include "platform/files.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/windows/temp_dir.hpp"

namespace dovrel::platform {
namespace {

using FilesTest = testing::TempDirTest;

// Both functions take either slash and work here with plain strings, so the tables fix exactly
// which separators come back; nothing is normalised to backslashes.
TEST(WindowsPathTest, JoinAndParent) {
  struct Case {
    std::string_view dir, name, joined;
  };
  // A backslash is added only when the folder does not already end in a separator: "C:\Users\ada"
  // gains one, "C:/Users/ada/" keeps its own slash. An empty folder gives the bare name, because
  // "\x" would mean the root of the current drive.
  const Case joins[] = {
      {"C:\\Users\\ada", ".dovrel", "C:\\Users\\ada\\.dovrel"},
      {"C:\\Users\\ada\\", ".dovrel", "C:\\Users\\ada\\.dovrel"},
      {"C:/Users/ada/", ".dovrel", "C:/Users/ada/.dovrel"},
      {"", "x", "x"},
  };
  for (const auto& c : joins) {
    SCOPED_TRACE(c.joined);
    EXPECT_EQ(JoinPath(c.dir, c.name), c.joined);
  }
  struct Parent {
    std::string_view path, parent;
  };
  // Directly under a root the separator stays: "C:\config.toml" gives "C:\", since "C:" alone
  // means the current folder of that drive. A bare name gives ".", which can still be used as a
  // folder.
  const Parent parents[] = {
      {"C:\\Users\\ada\\.dovrel\\config.toml", "C:\\Users\\ada\\.dovrel"},
      {"C:/Users/ada/config.toml", "C:/Users/ada"},
      {"C:\\config.toml", "C:\\"},
      {"\\config.toml", "\\"},
      {"config.toml", "."},
  };
  for (const auto& c : parents) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ParentDir(c.path), c.parent);
  }
}

TEST_F(FilesTest, MissingFileIsRecognisable) {
  const std::string missing = Path("nothing");
  auto r = ReadFile(missing);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().Is(ErrNotExist));
  // rfind with position 0 is a starts-with test. Only the operation and the path are fixed; the
  // system's own wording follows them.
  EXPECT_EQ(r.error().Message().rfind("open " + missing + ": ", 0), 0u) << r.error().Message();
  // A missing path is an answer of false and not an error. The next check covers a missing parent
  // as well, for which Windows has a separate error code.
  EXPECT_FALSE(PathExists(missing).value());
  EXPECT_FALSE(PathExists(Path("nothing\\below")).value());
  EXPECT_TRUE(PathExists(Path()).value());
}

// The kind of each entry comes with the listing; names come back in UTF-8.
TEST_F(FilesTest, ListFolderNamesEveryEntryAndItsKind) {
  ASSERT_TRUE(MakeDirs(Path("list\\sub"), 0700));
  ASSERT_TRUE(WriteFileAtomic(Path("list\\file.txt"), "x", 0600));
  // The two escaped bytes are "é" in UTF-8, spelled out so that the source encoding plays no part.
  ASSERT_TRUE(WriteFileAtomic(Path("list\\caf\xc3\xa9.txt"), "x", 0600));
  auto listed = ListFolder(Path("list"));
  ASSERT_TRUE(listed) << listed.error().Message();
  std::vector<std::pair<std::string, EntryKind>> got;
  // An entry does not carry its name as text, so the listing has to be asked for it and must still
  // be alive. The order of a folder listing is up to the file system, hence the sort before
  // comparing.
  for (const FolderListing::Entry& e : listed->entries) got.emplace_back(listed->Name(e), e.kind);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::pair<std::string, EntryKind>>{
                     {"caf\xc3\xa9.txt", EntryKind::File}, {"file.txt", EntryKind::File}, {"sub", EntryKind::Folder}}));
  // A folder that is not there is an error, which keeps it apart from an empty listing.
  EXPECT_FALSE(ListFolder(Path("missing")));
}

TEST_F(FilesTest, WriteReplacesAnExistingFileWholeAndLeavesNoTemporaryFile) {
  const std::string file = Path("out.md");
  // The old text is longer than the new one, so a write over it in place without truncation would
  // leave a visible tail.
  Write(file, "a much longer old content that must vanish entirely\n");
  ASSERT_TRUE(WriteFileAtomic(file, "new\n", 0600));
  EXPECT_EQ(Read(file), "new\n");
  ASSERT_TRUE(WriteFileAtomic(file, "", 0644));
  EXPECT_EQ(Read(file), "");
  // The folder must hold the target alone, so a temporary file left by either write would show up
  // here.
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.md"});
}

TEST_F(FilesTest, PiecesMakeTheFileAndAFailedOneKeepsTheOld) {
  const std::string file = Path("pieces.json");
  ASSERT_TRUE(WriteFileAtomicPieces(
      file,
      [](const PieceWriter& write) -> Result<> {
        // The empty piece in the middle must add nothing and must not end the file; the four
        // pieces join to {"a":[1,2]}.
        for (std::string_view piece : {"{\"a\":", "", "[1,2]", "}"}) {
          if (auto r = write(piece); !r) return r;
        }
        return {};
      },
      0600));
  EXPECT_EQ(Read(file), "{\"a\":[1,2]}");

  // This callback fails after a piece was already accepted. Its error must come back unchanged,
  // with no path put in front, and the half-written text must never reach the target.
  auto r = WriteFileAtomicPieces(
      file,
      [](const PieceWriter& write) -> Result<> {
        if (auto w = write("{\"half\":"); !w) return w;
        return Fail("encode: gave up");
      },
      0600);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "encode: gave up");
  EXPECT_EQ(Read(file), "{\"a\":[1,2]}");
  EXPECT_EQ(Entries(), std::vector<std::string>{"pieces.json"});
}

TEST_F(FilesTest, WriteKeepsBytesExactlyAndHandlesUtf8Names) {
  const std::string file = Path("grüße ✓.txt");
  // The string is put together around '\0' because a literal alone would stop at the NUL. The mix
  // of "\r\n" and "\n" would change if the file were written or read in text mode.
  const std::string data = std::string("line\r\nnext\nnul:") + '\0' + "end";
  ASSERT_TRUE(WriteFileAtomic(file, data, 0600));
  auto back = ReadFile(file);
  ASSERT_TRUE(back) << back.error().Message();
  EXPECT_EQ(*back, data);
}

TEST_F(FilesTest, FailedReplaceKeepsTheOldFileAndRemovesTheTemporaryFile) {
  // A file opened without delete sharing cannot be replaced.
  const std::string file = Path("locked.txt");
  Write(file, "old");
  // Only read sharing is granted. The temporary file is a different file and can still be written,
  // so the failure comes at the final rename, which the message prefix confirms.
  HANDLE lock = ::CreateFileW(std::filesystem::u8path(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  // The result is checked only after the handle is closed: a failed ASSERT returns at once, and an
  // open handle would keep TearDown from deleting the file.
  auto r = WriteFileAtomic(file, "new", 0600);
  ::CloseHandle(lock);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message().rfind("rename " + file + ": ", 0), 0u) << r.error().Message();
  EXPECT_EQ(Read(file), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"locked.txt"});
}

TEST_F(FilesTest, TemporaryNamesLeftByAnEarlierProcessWithThisIdDoNotBlockTheWrite) {
  // Windows reuses process ids: a process that died mid-write may have left
  // the temporary names this one would pick. This process's counter is
  // still low here, well inside the names taken.
  const std::string file = Path("config.toml");
  const std::string stale = file + ".dovrel-tmp-" + std::to_string(::GetCurrentProcessId()) + "-";
  constexpr int kTaken = 300;
  // This takes the endings 0 to 299, so the write has to keep counting past every taken name and
  // not give up after a few tries.
  for (int i = 0; i < kTaken; ++i) Write(stale + std::to_string(i), "stale");
  ASSERT_TRUE(WriteFileAtomic(file, "saved", 0600));
  EXPECT_EQ(Read(file), "saved");
  // 300 stale files plus config.toml make 301 entries. The stale files were written just now, so
  // they do not count as left over by age.
  EXPECT_EQ(Entries().size(), static_cast<std::size_t>(kTaken) + 1) << "the stale files stay, nothing else is left";
}

TEST_F(FilesTest, TemporariesOfKilledWritersAreRemovedOnTheNextWrite) {
  namespace fs = std::filesystem;
  // The time is set after the write, because writing would move it back to now.
  const auto aged = [&](const std::string& name, std::chrono::seconds age) {
    Write(Path(name), "{\"half\":");
    fs::last_write_time(fs::u8path(Path(name)), fs::file_time_type::clock::now() - age);
  };
  aged("new.json.dovrel-tmp-4242-0", std::chrono::seconds(120));  // a killed save of this file
  aged("new.json.dovrel-tmp-4242-1", std::chrono::seconds(5));    // a writer at work
  aged("a.json.dovrel-tmp-4242-0", std::chrono::seconds(120));    // another file's: its own write sweeps it
  aged("new.json.tmp-4242-2", std::chrono::seconds(120));         // another program's
  aged("new.json.dovrel-tmp-x-1", std::chrono::seconds(120));     // not ours
  // Of the five files only the first goes: it has this target's name, the program's marker, a
  // numeric process id and an age of 120 seconds. The age limit therefore lies somewhere between 5
  // and 120 seconds, so that a writer still at work keeps its file.
  ASSERT_TRUE(WriteFileAtomic(Path("new.json"), "{}", 0600));
  std::vector<std::string> left = Entries();
  std::sort(left.begin(), left.end());
  // Five names remain: four of the aged files and the new target.
  EXPECT_EQ(left, (std::vector<std::string>{"a.json.dovrel-tmp-4242-0", "new.json", "new.json.dovrel-tmp-4242-1",
                                            "new.json.dovrel-tmp-x-1", "new.json.tmp-4242-2"}));
}

TEST_F(FilesTest, WriteIntoMissingFolderFails) {
  // The write does not create folders; a caller that needs them has to call MakeDirs first.
  auto r = WriteFileAtomic(Path("no\\such\\file"), "x", 0600);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().Is(ErrNotExist));
}

TEST_F(FilesTest, MakeDirsCreatesAncestorsAndRefusesAFileInTheWay) {
  ASSERT_TRUE(MakeDirs(Path("a\\b\\c"), 0700));
  EXPECT_TRUE(PathExists(Path("a\\b\\c")).value());
  EXPECT_TRUE(MakeDirs(Path("a\\b"), 0700));  // existing: fine
  Write(Path("file"), "x");
  auto bad = MakeDirs(Path("file\\sub"), 0700);
  ASSERT_FALSE(bad);
  // The message names the ancestor that is in the way, "file", and not the requested "file\sub".
  EXPECT_EQ(bad.error().Message().rfind("mkdir " + Path("file") + ": ", 0), 0u) << bad.error().Message();
}

TEST_F(FilesTest, CurrentDirIsTheProcessFolder) {
  auto before = CurrentDir();
  ASSERT_TRUE(before);
  // The current folder belongs to the whole process. It is put back before any check can return
  // early, because Windows does not delete a folder that is some process's current one and later
  // tests would start in it.
  ASSERT_TRUE(::SetCurrentDirectoryW(std::filesystem::u8path(Path()).c_str()));
  auto now = CurrentDir();
  ::SetCurrentDirectoryW(std::filesystem::u8path(*before).c_str());
  ASSERT_TRUE(now);
  EXPECT_EQ(*now, Path());
}

}  // namespace
}  // namespace dovrel::platform
