#include <gtest/gtest.h>

#include <random>
#include <string>

#include "style/style.hpp"

namespace dovrel::style {
namespace {

TEST(StringWidth, CountsCellsNotBytes) {
  struct Case {
    const char* name;
    std::string text;
    int width;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"ascii", "hello", 5},
      {"sgr escapes count zero", "\x1b[1;38;2;0;255;163mhi\x1b[0m", 2},
      {"osc hyperlink counts zero", "\x1b]8;;http://127.0.0.1/\x1b\\link\x1b]8;;\x1b\\", 4},
      {"osc ended by bel", "\x1b]0;title\aab", 2},
      {"cjk is wide", "日本語", 6},
      {"hangul is wide", "한국", 4},
      {"emoji is wide", "👍", 2},
      {"emoji after ascii", "ok👍", 4},
      {"combining mark joins its base", "e\xCC\x81", 1},
      {"combining mark after ascii run", "cafe\xCC\x81!", 5},
      {"zwj family is one cluster", "👨\u200D👩\u200D👧", 2},
      {"flag is one wide cluster", "🇳🇴", 2},
      {"vs16 asks for emoji presentation", "\u2764\uFE0F", 2},
      {"keycap after ascii", "#\uFE0F\u20E3", 2},
      {"controls take no cell", "a\tb\x07", 2},
      {"broken utf-8 shows one replacement cell",
       "a\xFF"
       "b",
       3},
      {"box drawing and blocks are narrow", "╭─╮█▰…", 6},
      {"private use glyph is narrow", "\uF07C", 1},
      {"escape splits nothing", "日\x1b[31m本", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StringWidth(c.text), c.width);
  }
}

TEST(StringWidth, BlockWidthIsWidestLineAndHeightCountsLines) {
  EXPECT_EQ(Width("ab\n日本語\n\x1b[31mx\x1b[0m"), 6);
  EXPECT_EQ(Height("ab\n日本語\nx"), 3);
  EXPECT_EQ(Height(""), 1);
  EXPECT_EQ(Height("a\n"), 2);
  EXPECT_EQ(Width(""), 0);
}

TEST(Truncate, ClipsByCellsWithoutSplittingCharacters) {
  struct Case {
    const char* name;
    std::string text;
    int cells;
    std::string want;
  };
  const Case cases[] = {
      {"fits", "hello", 5, "hello"},
      {"ascii", "hello", 3, "hel"},
      {"zero", "hello", 0, ""},
      {"wide char never halved", "日本語", 3, "日"},
      {"wide char fits exactly", "日本語", 4, "日本"},
      {"combining mark stays with base", "e\xCC\x81xyz", 1, "e\xCC\x81"},
      {"zwj sequence kept whole or dropped", "👨\u200D👩\u200D👧ab", 1, ""},
      {"styled cut gets a reset", "\x1b[31mhello\x1b[0m", 2, "\x1b[31mhe\x1b[0m"},
      {"styled uncut stays as is", "\x1b[31mhi\x1b[0m", 5, "\x1b[31mhi\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Truncate(c.text, c.cells), c.want);
  }
}

TEST(Wrap, BreaksAtSpacesAndSplitsLongWords) {
  struct Case {
    const char* name;
    std::string text;
    int cells;
    std::string want;
  };
  const Case cases[] = {
      {"words", "the quick brown fox", 10, "the quick\nbrown fox"},
      {"exact fit", "abc def", 7, "abc def"},
      {"spaces at a break are dropped", "abc   def", 4, "abc\ndef"},
      {"long word is broken", "abcdefghij", 4, "abcd\nefgh\nij"},
      {"long word after a short one", "ab cdefgh", 4, "ab\ncdef\ngh"},
      {"existing line breaks are kept", "a b\nc d", 10, "a b\nc d"},
      {"wide characters", "日本語テキスト", 5, "日本\n語テ\nキス\nト"},
      {"indentation kept", "  ab cd", 10, "  ab cd"},
      {"styling closed and reopened at a break", "\x1b[31mone two\x1b[0m", 3, "\x1b[31mone\x1b[0m\n\x1b[31mtwo\x1b[0m"},
      {"reset before the break ends the styling", "\x1b[31mone\x1b[0m two", 3, "\x1b[31mone\x1b[0m\ntwo"},
      {"no limit", "abc", 0, "abc"},
      {"indentation shrinks to let the word fit", "   d", 2, " d"},
      {"indentation before a long word goes", "   abcd", 2, "ab\ncd"},
      {"blanks after a zero-width character", "\u200b   d", 2, "\u200b\nd"},
      {"a tab is spaces to the next stop", "a\tb", 20, "a       b"},
      {"a leading tab shrinks like spaces", "\tword", 6, "  word"},
      {"a character wider than the line stands as one cell", "前a 🎉", 1, "…\na\n…"},
      {"styling around it stays", "\x1b[1m前\x1b[0m", 1, "\x1b[1m…\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Wrap(c.text, c.cells), c.want);
  }
}

// Random text from the characters that have broken the limit before: no
// line of any wrapping is wider than asked.
TEST(Wrap, NoLineExceedsTheLimitForAnyText) {
  const std::string_view pieces[] = {" ",      "  ",     "\t", "a",  "bc",      "前",      "e\u0301",
                                     "\u200b", "\u200d", "🎉", "\n", "\x1b[1m", "\x1b[0m", "longidentifier"};
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = static_cast<int>(random() % 20); i >= 0; --i) text += pieces[random() % std::size(pieces)];
    const int cells = 1 + static_cast<int>(random() % 13);
    const std::string wrapped = Wrap(text, cells);
    size_t start = 0;
    while (true) {
      const size_t nl = wrapped.find('\n', start);
      const std::string line = wrapped.substr(start, nl == std::string::npos ? nl : nl - start);
      ASSERT_LE(StringWidth(line), cells) << "cells " << cells << ": \"" << text << "\"";
      EXPECT_EQ(line.find('\t'), std::string::npos);
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }
}

TEST(Wrap, NoLineExceedsTheLimit) {
  const std::string text =
      "Dovrel streams answers as Markdown; 日本語の文章 and emoji 👍👍👍 mix with "
      "averyveryverylongidentifierthatmustbebroken and short words.";
  for (int cells = 1; cells <= 30; ++cells) {
    SCOPED_TRACE(cells);
    const std::string wrapped = Wrap(text, cells);
    size_t start = 0;
    while (true) {
      const size_t nl = wrapped.find('\n', start);
      const std::string line = wrapped.substr(start, nl == std::string::npos ? nl : nl - start);
      EXPECT_LE(StringWidth(line), cells) << line;
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }
}

}  // namespace
}  // namespace dovrel::style
