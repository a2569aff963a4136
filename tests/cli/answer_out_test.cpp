/*
 * Checks which bytes AnswerOut puts into a file and when they get there, for terminals and for
 * pipes or files. Written sends a list of pieces through one AnswerOut and reads the finished file
 * back, so a case can split its input at a chosen byte.
 */
#include "cli/answer_out.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/file_text.hpp"

namespace dovrel::cli {
namespace {

std::string Written(bool terminal, const std::vector<std::string>& pieces) {
  std::FILE* file = std::tmpfile();
  AnswerOut out(file, terminal);
  for (const auto& p : pieces) out.Write(p);
  // End has to come before the file is read: it adds the closing line break and settles a carriage
  // return left waiting at the end.
  out.End();
  std::string text = dovrel::testing::WrittenTo(file);
  std::fclose(file);
  return text;
}

TEST(AnswerOutTest, PipesAndFilesGetTheBytesAsReceived) {
  const std::vector<std::string> pieces = {"# Title\n", "\x1b[31mred\x1b[0m", "\r\n", "\ttab ü\r"};
  EXPECT_EQ(Written(false, pieces), "# Title\n\x1b[31mred\x1b[0m\r\n\ttab ü\r\n");
}

TEST(AnswerOutTest, TerminalsGetControlsNeutralised) {
  // Apart from tabs and line ends, a control byte turns into U+2400 plus its value: 0x1b becomes
  // U+241B, in UTF-8 E2 90 9B.
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string want;
  } cases[] = {
      {"plain text, line breaks and tabs stay", {"a\n", "\tb ü"}, "a\n\tb ü\n"},
      {"escape sequence", {"x\x1b[2Jy"}, "x\xE2\x90\x9B[2Jy\n"},
      {"escape split across pieces", {"x\x1b", "]0;t\x07"}, "x\xE2\x90\x9B]0;t\xE2\x90\x87\n"},
      {"CRLF is a line end", {"a\r\nb"}, "a\nb\n"},
      {"CRLF split across pieces", {"a\r", "\nb"}, "a\nb\n"},
      {"lone carriage return",
       {"a\rb"},
       "a\xE2\x90\x8D"
       "b\n"},
      {"carriage return at the very end", {"a\r"}, "a\xE2\x90\x8D\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Written(true, c.pieces), c.want);
  }
}

// Bytes that reached the file itself, whatever the stream still buffers.
long OnDisk(std::FILE* file) {
  struct stat st{};
  return ::fstat(::fileno(file), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

TEST(AnswerOutTest, TerminalsGetEachPieceAtOncePipesAtEachFlush) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe or file");
    std::FILE* file = std::tmpfile();
    AnswerOut out(file, terminal);
    out.Write("one ");
    out.Write("two ");
    // Each piece has 4 bytes: a terminal has both by now, a pipe none until Flush.
    EXPECT_EQ(OnDisk(file), terminal ? 8 : 0);
    out.Flush();
    EXPECT_EQ(OnDisk(file), 8);
    out.Write("three");
    out.End();
    // The 8 bytes from before, 5 for "three" and 1 for the line break from End.
    EXPECT_EQ(OnDisk(file), 14);
    std::fclose(file);
  }
}

TEST(AnswerOutTest, EndAloneWritesOneLineBreak) {
  EXPECT_EQ(Written(false, {}), "\n");
  EXPECT_EQ(Written(true, {}), "\n");
}

}  // namespace
}  // namespace dovrel::cli
