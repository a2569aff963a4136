/*
 * Fills a temporary home with ordinary files, links, FIFOs and a folder, then checks what
 * ReadRegularFile and StatFile say about them. The first test runs one table through
 * ReadRegularFile with a ceiling of 100 bytes, and the second pins the ceiling itself. The last
 * follows one path through an atomic replacement and compares the two stamps.
 */
#include "platform/regular_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/files.hpp"
#include "support/temp_home.hpp"

namespace dovrel::platform {
namespace {

namespace fs = std::filesystem;

class RegularFileTest : public testing::TempHomeTest {
 protected:
  std::string At(const std::string& name) const { return Home() + "/" + name; }
};

TEST_F(RegularFileTest, ReadsOnlyRegularFilesWithinTheCeiling) {
  Write(At("note.json"), "hello");
  Write(At("empty.json"), "");
  // One byte over the ceiling of 100 passed below, so the smallest size that must be refused.
  Write(At("big.json"), std::string(101, 'x'));
  ASSERT_EQ(::mkfifo(At("fifo.json").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", At("zero.json"));
  fs::create_symlink(At("note.json"), At("link.json"));
  fs::create_directories(At("folder.json"));

  struct Case {
    const char* name;
    const char* content;  // expected content, or nullptr for an error
    // Compared through Is() rather than by text, because the message also has to carry the path.
    const Error* cause;   // the error's identity
  };
  const Case cases[] = {
      {"note.json", "hello", nullptr},          {"empty.json", "", nullptr},
      {"link.json", "hello", nullptr},  // links to regular files are followed
      {"big.json", nullptr, &ErrTooLarge},      {"fifo.json", nullptr, &ErrNotRegular},  // would block a plain open
      {"zero.json", nullptr, &ErrNotRegular},                                            // would never end
      {"folder.json", nullptr, &ErrNotRegular}, {"missing.json", nullptr, &ErrNotExist},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = ReadRegularFile(At(c.name), 100);
    if (c.content != nullptr) {
      ASSERT_TRUE(got) << got.error().Message();
      EXPECT_EQ(*got, c.content);
    } else {
      ASSERT_FALSE(got);
      EXPECT_TRUE(got.error().Is(*c.cause)) << got.error().Message();
      // Whatever the cause, the message must tell which file failed.
      EXPECT_NE(got.error().Message().find(At(c.name)), std::string::npos) << got.error().Message();
    }
  }
}

TEST_F(RegularFileTest, AFileExactlyAtTheCeilingIsRead) {
  Write(At("full.json"), std::string(100, 'y'));
  auto got = ReadRegularFile(At("full.json"), 100);
  ASSERT_TRUE(got) << got.error().Message();
  EXPECT_EQ(got->size(), 100u);
}

TEST_F(RegularFileTest, StampsChangeWithTheFile) {
  // Both contents are three bytes long, so the size alone cannot reveal the replacement below.
  Write(At("a.json"), "one");
  auto first = StatFile(At("a.json"));
  ASSERT_TRUE(first) << first.error().Message();
  EXPECT_TRUE(first->regular);
  EXPECT_FALSE(first->folder);
  EXPECT_EQ(first->size, 3u);
  // Replaced the way every save replaces a file: a new file renamed over it.
  ASSERT_TRUE(WriteFileAtomic(At("a.json"), "two", 0600));
  auto second = StatFile(At("a.json"));
  ASSERT_TRUE(second);
  EXPECT_NE(*first, *second);  // same size, but another inode

  auto folder = StatFile(Home());
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->folder);
  EXPECT_FALSE(folder->regular);
  // Stat must report a FIFO as a plain result, not an error; only ReadRegularFile refuses it.
  ASSERT_EQ(::mkfifo(At("p").c_str(), 0600), 0);
  auto fifo = StatFile(At("p"));
  ASSERT_TRUE(fifo);
  EXPECT_FALSE(fifo->regular);
  auto missing = StatFile(At("none"));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Is(ErrNotExist));
}

}  // namespace
}  // namespace dovrel::platform
