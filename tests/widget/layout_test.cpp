#include "widget/layout.hpp"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <algorithm>
#include <string>
#include <vector>

namespace dovrel::widget {
namespace {

// The rows of one line as text; "$" stands for the end-of-line cell.
std::vector<std::string> RowsOf(std::string_view line, int width) {
  const Layout layout = LayOut(line, width);
  const LaidLine& l = layout.lines.front();
  std::vector<std::string> rows;
  for (const Row& r : l.rows) {
    std::string row;
    for (std::size_t k = r.first; k < r.last; ++k) {
      row += k + 1 == l.cells.size() ? std::string("$")
                                     : std::string(line.substr(l.cells[k].begin, l.cells[k].end - l.cells[k].begin));
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(LayoutTest, SegmentsGraphemeClustersWithWidths) {
  struct {
    std::string text;
    std::vector<int> widths;
  } cases[] = {
      {"ab", {1, 1}},
      {"e\u0301x", {1, 1}},                                  // combining accent stays on its letter
      {"世界", {2, 2}},                                      // wide
      {"\U0001F44D\U0001F3FD!", {2, 1}},                     // thumbs up with skin tone
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", {2}},   // family ZWJ sequence
      {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", {2, 2}},  // two flags
      {"a\tb", {1, kTabWidth, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<int> widths;
    for (const Grapheme& g : Segment(c.text)) widths.push_back(g.width);
    EXPECT_EQ(widths, c.widths);
  }
}

TEST(LayoutTest, WrapsAtBlanksAndBreaksLongWords) {
  struct {
    std::string line;
    int width;
    std::vector<std::string> rows;
  } cases[] = {
      {"", 5, {"$"}},
      {"hello", 5, {"hello$"}},        // the cursor cell hangs, no extra row
      {"hello ", 5, {"hello ", "$"}},  // the blank hangs; the cursor starts a row
      {"hello world", 5, {"hello ", "world$"}},
      {"hello world foo", 7, {"hello ", "world ", "foo$"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij$"}},
      {"ab longword", 4, {"ab ", "long", "word$"}},
      {"世界世界", 5, {"世界", "世界$"}},  // a wide char never straddles the edge
      {"a世", 2, {"a", "世$"}},
      {"世", 1, {"世", "$"}},  // wider than the row: alone on it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line + " @" + std::to_string(c.width));
    EXPECT_EQ(RowsOf(c.line, c.width), c.rows);
  }
}

TEST(LayoutTest, LocateAndOffsetAtAgree) {
  const std::string text = "hello world foo\nab";
  const Layout layout = LayOut(text, 7);
  ASSERT_EQ(layout.row_count, 4);
  struct {
    std::size_t offset;
    int row;
    int column;
  } cases[] = {{0, 0, 0}, {5, 0, 5}, {6, 1, 0}, {9, 1, 3}, {15, 2, 3}, {16, 3, 0}, {18, 3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    const Spot spot = Locate(layout, c.offset);
    EXPECT_EQ(spot.row, c.row);
    EXPECT_EQ(spot.column, c.column);
    EXPECT_EQ(OffsetAt(layout, c.row, c.column), c.offset);
  }
  // Past the end of a row the cursor stops on its last cell.
  EXPECT_EQ(OffsetAt(layout, 0, 40), 5u);
  EXPECT_EQ(OffsetAt(layout, 3, 40), 18u);
}

TEST(LayoutTest, CleanTextKeepsLinesAndTabsDropsControls) {
  struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\r\nb\rc\n", "a\nb\nc\n"},
      {"tab\there", "tab\there"},
      {"\x1b[31mred\x1b[0m", "[31mred[0m"},
      {"bell\a nul" + std::string(1, '\0') + "del\x7f", "bell nuldel"},
      {"c1\xc2\x9b"
       "x",
       "c1x"},
      {"bad\xff\xfe utf8", "bad utf8"},
      {"ünï 世界 👍", "ünï 世界 👍"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(CleanText(c.in), c.out);
  }
}

}  // namespace
}  // namespace dovrel::widget

namespace dovrel::widget {
namespace {

// Every cluster boundary of `text`, found the slow way: one pass of the
// break rules from the start, state carried along.
std::vector<std::size_t> BoundariesFromStart(std::string_view text) {
  std::vector<std::size_t> out{0};
  utf8proc_int32_t prev = -1;
  utf8proc_int32_t state = 0;
  for (std::size_t i = 0; i < text.size();) {
    utf8proc_int32_t cp = 0;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                    static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    if (prev >= 0 && utf8proc_grapheme_break_stateful(prev, cp, &state)) out.push_back(i);
    prev = cp;
    i += static_cast<std::size_t>(n);
  }
  if (!text.empty()) out.push_back(text.size());
  return out;
}

TEST(LayoutTest, BoundariesNearAnOffsetMatchSegmentingFromTheStart) {
  const std::string texts[] = {
      "plain ascii text",
      "e\u0301e\u0301e\u0301 accents",
      "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1F3\U0001F1F4",  // flags pair up from the start
      "x\U0001F468\u200D\U0001F469\u200D\U0001F467y\U0001F44D\U0001F3FD",
      "世界世界 한국어 \u1100\u1161\u11A8",  // ideographs, syllables, conjoining jamo
      "ab\ncd\n\U0001F1E9\U0001F1EA\ne\u0301",
      "\u0915\u094D\u0937\u093F \u0928\u092E\u0938\u094D\u0924\u0947",  // Devanagari conjuncts
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const std::vector<std::size_t> all = BoundariesFromStart(text);
    for (std::size_t at = 0; at <= text.size(); ++at) {
      const std::size_t b = BoundaryAtOrBefore(text, at);
      EXPECT_LE(b, at);
      EXPECT_TRUE(std::ranges::binary_search(all, b)) << "not a boundary: " << b << " for " << at;
    }
    for (std::size_t k = 0; k + 1 < all.size(); ++k) EXPECT_EQ(ClusterEnd(text, all[k]), all[k + 1]);
  }
}

}  // namespace
}  // namespace dovrel::widget
