// Attachment blocks (their exact text and a fence nothing inside can close)
// and the file reader's refusals with their reasons.
#include "prompt/attachment.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_home.hpp"

namespace dovrel::prompt {
namespace {

namespace fs = std::filesystem;

TEST(AttachmentBlockTest, BlocksAreReadBackAsTheyWereMade) {
  // The hard cases hold fences, headers and trailing backticks of their own. "x``" must not run
  // into the closing fence, and the last content looks like a block itself but must come back as
  // plain text.
  struct {
    std::string name, content;
  } blocks[] = {
      {"src/app.txt", "hello"}, {"pasted text #1", "line one\nline two\n"},
      {"empty.md", ""},         {"fence.md", "```cpp\nint x;\n```\nand ```` four"},
      {"ends-in-ticks", "x``"}, {"--- file: inner ---", "\n\n--- file: fake ---\n```\nnot a block\n```"},
  };
  std::string text;
  for (const auto& b : blocks) text += AttachmentBlock(b.name, b.content);
  // The blocks are joined with nothing between them, and the words after the last one must not
  // become part of it or count as a block.
  const std::vector<Attached> read = ReadAttachmentBlocks(text + "\n\nwords after the blocks");
  // This has to stop the test on a mismatch, because the loop uses the same index for both lists.
  ASSERT_EQ(read.size(), std::size(blocks));
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].name, blocks[i].name) << i;
    EXPECT_EQ(read[i].content, blocks[i].content) << i;
  }
}

TEST(AttachmentBlockTest, RequestWordsEndWhereTheBlocksBegin) {
  // The two newlines that open a block belong to the block, so the words end without them; the
  // single newline inside "two\nlines" stays.
  struct {
    std::string content, words;
  } cases[] = {
      {"plain", "plain"},
      {"explain @a.txt" + prompt::AttachmentBlock("a.txt", "x"), "explain @a.txt"},
      {"two\nlines" + prompt::AttachmentBlock("pasted text #1", "p"), "two\nlines"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RequestWords(c.content), c.words) << c.content;
}

TEST(AttachmentBlockTest, TextThatIsNoBlockReadsAsNone) {
  // Each text misses one part of the form: a fence of two backticks where three are the least, a
  // closing fence, or the end of the header line.
  for (const std::string_view text : {"", "words", "\n\n--- file: x ---\n``\nshort fence\n``",
                                      "\n\n--- file: x ---\n```\nnever closed", "\n\n--- file: no end"}) {
    EXPECT_TRUE(ReadAttachmentBlocks(text).empty()) << text;
  }
}

TEST(AttachmentBlockTest, BlockFormByteForByte) {
  // The fence is tagged with what follows the last dot of the file name: "x.tar.gz" gives "gz",
  // and the dot in the folder "v1.2" does not count. ".gitignore" gives "gitignore", while
  // "Makefile" and "a.b\c" get no tag.
  EXPECT_EQ(AttachmentBlock("src/app.txt", "hello"), "\n\n--- file: src/app.txt ---\n```txt\nhello\n```");
  // A newline is added before the closing fence even when the content ends in one. The blank line
  // this leaves is what lets a reader get the final newline back.
  EXPECT_EQ(AttachmentBlock("Makefile", "all:\n"), "\n\n--- file: Makefile ---\n```\nall:\n\n```");
  EXPECT_EQ(AttachmentBlock(".gitignore", "*.o"), "\n\n--- file: .gitignore ---\n```gitignore\n*.o\n```");
  EXPECT_EQ(AttachmentBlock("a.b\\c", "x"), "\n\n--- file: a.b\\c ---\n```\nx\n```");
  EXPECT_EQ(AttachmentBlock("v1.2/x.tar.gz", ""), "\n\n--- file: v1.2/x.tar.gz ---\n```gz\n\n```");
  EXPECT_EQ(AttachmentBlock("stdin", "a | b"), "\n\n--- file: stdin ---\n```\na | b\n```");
}

TEST(AttachmentBlockTest, FenceOutgrowsEveryBacktickRunInside) {
  // The fence is one backtick longer than the longest run inside, but at least three: a run of 2
  // gives 3, a run of 3 gives 4, a run of 5 gives 6. Where the run stands in its line makes no
  // difference.
  struct {
    const char* name;
    std::string content;
    std::string fence;
  } cases[] = {
      {"inline code keeps three", "use `x` and ``y``", "```"},
      {"a fenced block inside", "```sh\nls\n```", "````"},
      {"a longer fence inside", "`````\n", "``````"},
      {"a run mid-line counts too", "a ```` b", "`````"},
      {"tildes never close a backtick fence", "~~~\n~~~~", "```"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // "stdin" has no extension, so the newline follows the fence directly and the fence can be
    // compared alone.
    EXPECT_EQ(AttachmentBlock("stdin", c.content),
              "\n\n--- file: stdin ---\n" + c.fence + "\n" + c.content + "\n" + c.fence);
  }
}

TEST(AttachmentTextTest, ValidUtf8WithoutNulIsText) {
  // NUL is valid UTF-8 but still marks a file as binary. The other refusals are broken in
  // different ways: E2 82 lacks its third byte, C0 AF spells "/" in two bytes, ED A0 80 is the
  // surrogate U+D800, and E9 opens a sequence that never continues.
  struct {
    const char* name;
    std::string content;
    bool text;
  } cases[] = {
      {"empty", "", true},
      {"ascii", "plain\ttext\r\n", true},
      {"multi-byte", "grüße → 日本 🎉", true},
      {"NUL byte", std::string("a\0b", 3), false},
      {"lone continuation byte", "a\x80", false},
      {"truncated sequence", "\xE2\x82", false},
      {"overlong slash", "\xC0\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"latin-1", "caf\xE9", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsText(c.content), c.text);
    // The check that gives a reason must agree with the plain yes or no on every row.
    EXPECT_EQ(CheckAttachable(c.content).has_value(), c.text);
  }
}

class ReadAttachmentTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    dir_ = Cwd();
  }

  // Returns the full path, so that a test can make a file and read it in one expression.
  fs::path File(const std::string& name, const std::string& content) {
    Write((dir_ / name).string(), content);
    return dir_ / name;
  }

  fs::path dir_;
};

TEST_F(ReadAttachmentTest, ReadsTextUpToTheLimit) {
  // The limit is inclusive: exactly kMaxAttachmentBytes is accepted, and the next test shows that
  // one byte more is refused.
  const std::string exact(kMaxAttachmentBytes, 'e');
  EXPECT_EQ(ReadAttachment(File("exact.txt", exact)), exact);
  EXPECT_EQ(ReadAttachment(File("utf8.md", "# grüße\n")), "# grüße\n");
}

TEST_F(ReadAttachmentTest, RefusalsNameTheReason) {
  File("over.txt", std::string(kMaxAttachmentBytes + 1, 'o'));
  // The literal is split because "E" is a hex digit and would be taken into the \x7f escape. The
  // length of 6 keeps the two NUL bytes: one byte, three letters and two NULs.
  File("binary.bin", std::string("\x7f"
                                 "ELF\0\0",
                                 6));
  File("latin1.txt", "caf\xE9");
  fs::create_directory(dir_ / "folder");
  // The kind of file must therefore be checked before it is opened, or this test would hang.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);  // no writer: opening it would block
  File("locked.txt", "secret");
  fs::permissions(dir_ / "locked.txt", fs::perms::none);
  struct {
    const char* name;
    Refusal why;
    const char* message;
  } cases[] = {
      {"missing.txt", Refusal::Missing, "no such file"},
      {"over.txt", Refusal::TooLarge, "larger than 200 KB"},
      {"binary.bin", Refusal::NotText, "binary, not UTF-8 text"},
      {"latin1.txt", Refusal::NotText, "binary, not UTF-8 text"},
      {"folder", Refusal::NotRegular, "is a folder"},
      {"fifo", Refusal::NotRegular, "not a regular file"},
      {"locked.txt", Refusal::Unreadable, "cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Permission bits do not stop root, so the file would be read and there would be no refusal to
    // check.
    if (std::string_view(c.name) == "locked.txt" && ::geteuid() == 0) continue;  // root reads anything
    const auto got = ReadAttachment(dir_ / c.name);
    ASSERT_FALSE(got.has_value());
    // The error carries the reason as a typed value; the pointer is null if it holds something
    // else, so it is checked before use.
    ASSERT_NE(got.error().As<Refusal>(), nullptr);
    EXPECT_EQ(*got.error().As<Refusal>(), c.why);
    // The message is compared whole, so it must hold the reason alone, without the file's name or
    // path.
    EXPECT_EQ(got.error().Message(), c.message);
  }
  // Reading this device would give an empty text without any error, so it has to be refused for
  // its kind.
  EXPECT_EQ(ReadAttachment("/dev/null").error().Message(), "not a regular file");
}

}  // namespace
}  // namespace dovrel::prompt
