// The code blocks of an answer read while it streams (`--code`): what counts
// as a code block, what comes out, the same result however the text is cut
// into pieces, and the same blocks as "/copy code" finds in the whole text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/code_blocks.hpp"

namespace dovrel::markdown {
namespace {

std::string Scan(const std::vector<std::string_view>& pieces, bool* found = nullptr) {
  CodeBlockStream blocks;
  std::string out;
  for (auto p : pieces) out += blocks.Feed(p);
  out += blocks.Finish();
  if (found != nullptr) *found = blocks.Found();
  return out;
}

/// What the stream should give for `markdown`: the blocks of the whole
/// text, each with its line break, one empty line between them.
std::string Joined(std::string_view markdown) {
  std::string out;
  bool first = true;
  for (const std::string& code : CodeBlocks(markdown)) {
    if (!first) out += '\n';
    first = false;
    if (!code.empty()) out += code + '\n';
  }
  return out;
}

struct Case {
  const char* name;
  std::string markdown;
  std::string code;
  bool found = true;
};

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
    {"indented fence in a list strips its indent", "1. step\n   ```sh\n   make\n     indented\n   ```\n",
     "make\n  indented\n"},
    {"a line left of the list item ends it and its block", "1. step\n   ```\n   make\n  less\n", "make\n", true},
    {"deeply nested fence", "- a\n    - b\n        ```\n        deep\n        ```\n", "deep\n"},
    {"fence in a quote", "> look:\n> ```\n> quoted\n> ```\n", "quoted\n"},
    {"indented block", "Text:\n\n    indented code\n    more\n\nafter\n", "indented code\nmore\n"},
    {"unclosed block runs to the end", "```\nlast line", "last line\n"},
    {"closing fence without a final line break", "```c\nint x;\n```", "int x;\n"},
    {"CRLF lines end in LF, as the parser reads them", "```\r\nx\r\n```\r\n", "x\n"},
    {"empty lines inside are kept", "```\na\n\nb\n```\n", "a\n\nb\n"},
    {"no block at all", "Just prose.\n", "", false},
};

TEST(CodeBlockStreamTest, PicksTheContentsOfCodeBlocks) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    bool found = false;
    EXPECT_EQ(Scan({c.markdown}, &found), c.code);
    EXPECT_EQ(found, c.found);
  }
}

// `--code` and "/copy code" read one answer the same way.
TEST(CodeBlockStreamTest, AgreesWithTheBlocksOfTheWholeText) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Scan({c.markdown}), Joined(c.markdown));
  }
}

TEST(CodeBlockStreamTest, AnyCutIntoPiecesGivesTheSameCode) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string_view md = c.markdown;
    for (size_t cut = 0; cut <= md.size(); ++cut) {
      EXPECT_EQ(Scan({md.substr(0, cut), md.substr(cut)}), c.code) << "cut at " << cut;
    }
    std::vector<std::string_view> bytes;
    for (size_t i = 0; i < md.size(); ++i) bytes.push_back(md.substr(i, 1));
    EXPECT_EQ(Scan(bytes), c.code) << "byte by byte";
  }
}

TEST(CodeBlockStreamTest, EachLineComesOutWhenItsBreakArrives) {
  CodeBlockStream blocks;
  EXPECT_EQ(blocks.Feed("Here:\n``"), "");
  EXPECT_FALSE(blocks.Found());
  EXPECT_EQ(blocks.Feed("`sh\nmake"), "");
  EXPECT_TRUE(blocks.Found());
  EXPECT_EQ(blocks.Feed(" all\nmake "), "make all\n");
  EXPECT_EQ(blocks.Feed("test\n``"), "make test\n");
  EXPECT_EQ(blocks.Feed("`\nbye"), "");
  EXPECT_EQ(blocks.Finish(), "");
}

// A long answer: final top-level blocks are dropped as it goes, and a block
// longer than what is parsed again for every line still comes out whole and
// in order.
TEST(CodeBlockStreamTest, LongAnswersComeOutWhole) {
  std::string markdown;
  std::string code;
  for (int block = 0; block < 3; ++block) {
    markdown += "Step " + std::to_string(block) + ":\n\n```\n";
    if (block > 0) code += '\n';
    for (int line = 0; line < 3000; ++line) {
      const std::string text = "line " + std::to_string(block) + "." + std::to_string(line) + "\n";
      markdown += text;
      code += text;
    }
    markdown += "```\n\n";
  }
  std::vector<std::string_view> pieces;
  const std::string_view md = markdown;
  for (size_t i = 0; i < md.size(); i += 7) pieces.push_back(md.substr(i, 7));
  EXPECT_EQ(Scan(pieces), code);
  EXPECT_EQ(Joined(markdown), code);
}

}  // namespace
}  // namespace dovrel::markdown
