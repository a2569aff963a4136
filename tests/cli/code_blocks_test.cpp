// The `--code` fence scanner: what counts as a fence, what comes out, and the
// same result however the text is cut into pieces.
#include "cli/code_blocks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dovrel::cli {
namespace {

// Feeds the pieces in order to one fresh scanner and joins what every Feed returns with what
// Finish returns. The last part matters: a block that ends without a line break, such as
// "```\nlast line", gives up its last line only in Finish, which also adds the missing break.
std::string Scan(const std::vector<std::string_view>& pieces, bool* found = nullptr) {
  CodeBlocks blocks;
  std::string out;
  for (auto p : pieces) out += blocks.Feed(p);
  out += blocks.Finish();
  if (found != nullptr) *found = blocks.Found();
  return out;
}

struct Case {
  const char* name;
  std::string markdown;
  std::string code;
  // True unless a row says otherwise; the rows that set it to false are those that expect no code.
  bool found = true;
};

// Both table tests run over these rows, so a new row is checked whole and in pieces. Two blocks
// come out as "one\n", an empty line and "two\n".
const Case kCases[] = {
    {"backticks with a language", "Run this:\n\n```bash\nls -l\necho hi\n```\n\nDone.", "ls -l\necho hi\n"},
    {"tildes", "~~~\nx = 1\n~~~\n", "x = 1\n"},
    {"two blocks, one empty line between", "a\n```\none\n```\ntext\n```py\ntwo\n```", "one\n\ntwo\n"},
    {"a longer fence holds a shorter one", "````md\n```sh\nls\n```\n````\n", "```sh\nls\n```\n"},
    {"a tilde line does not close backticks", "```\n~~~\n```\n", "~~~\n"},
    {"closing fence may be longer", "```\nx\n`````\nafter\n", "x\n"},
    {"closing fence with text is content", "```\n``` not a close\n```\n", "``` not a close\n"},
    {"backtick info with a backtick is no fence", "``` a`b\nnot code\n", "", false},
    {"two backticks are no fence", "``\nnot code\n``\n", "", false},
    {"inline code is not a block", "use `ls` and ``x``", "", false},
    {"indented fence in a list strips its indent", "1. step\n   ```sh\n   make\n     indented\n  less\n   ```\n",
     "make\n  indented\nless\n"},
    {"deeply nested fence", "- a\n    - b\n        ```\n        deep\n        ```\n", "deep\n"},
    {"unclosed block runs to the end", "```\nlast line", "last line\n"},
    {"closing fence without a final line break", "```c\nint x;\n```", "int x;\n"},
    {"CRLF lines", "```\r\nx\r\n```\r\n", "x\r\n"},
    {"empty lines inside are kept", "```\na\n\nb\n```\n", "a\n\nb\n"},
    {"no block at all", "Just prose.\n", "", false},
};

TEST(CodeBlocksTest, PicksTheContentsOfFencedBlocks) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    bool found = false;
    EXPECT_EQ(Scan({c.markdown}, &found), c.code);
    EXPECT_EQ(found, c.found);
  }
}

TEST(CodeBlocksTest, AnyCutIntoPiecesGivesTheSameCode) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string_view md = c.markdown;
    // The bound is inclusive, so the cuts at 0 and at the full size also feed an empty first or
    // last piece.
    for (size_t cut = 0; cut <= md.size(); ++cut) {
      EXPECT_EQ(Scan({md.substr(0, cut), md.substr(cut)}), c.code) << "cut at " << cut;
    }
    std::vector<std::string_view> bytes;
    for (size_t i = 0; i < md.size(); ++i) bytes.push_back(md.substr(i, 1));
    EXPECT_EQ(Scan(bytes), c.code) << "byte by byte";
  }
}

TEST(CodeBlocksTest, EachLineComesOutWhenItsBreakArrives) {
  CodeBlocks blocks;
  EXPECT_EQ(blocks.Feed("Here:\n``"), "");
  EXPECT_FALSE(blocks.Found());
  EXPECT_EQ(blocks.Feed("`sh\nmake"), "");
  // The opening fence counts once its own line has ended, before any content line is complete;
  // "make" is still held back.
  EXPECT_TRUE(blocks.Found());
  EXPECT_EQ(blocks.Feed(" all\nmake "), "make all\n");
  // The two backticks stay inside the scanner, since they may begin the closing fence. The next
  // piece completes it, so they do not come out as code.
  EXPECT_EQ(blocks.Feed("test\n``"), "make test\n");
  EXPECT_EQ(blocks.Feed("`\nbye"), "");
  EXPECT_EQ(blocks.Finish(), "");
}

}  // namespace
}  // namespace dovrel::cli
