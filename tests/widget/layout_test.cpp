#include "widget/layout.hpp"

#include <gtest/gtest.h>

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
      {"e\u0301x", {1, 1}},                        // combining accent stays on its letter
      {"世界", {2, 2}},                              // wide
      {"\U0001F44D\U0001F3FD!", {2, 1}},            // thumbs up with skin tone
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", {2}},  // family ZWJ sequence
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
      {"hello", 5, {"hello$"}},              // the cursor cell hangs, no extra row
      {"hello ", 5, {"hello ", "$"}},        // the blank hangs; the cursor starts a row
      {"hello world", 5, {"hello ", "world$"}},
      {"hello world foo", 7, {"hello ", "world ", "foo$"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij$"}},
      {"ab longword", 4, {"ab ", "long", "word$"}},
      {"世界世界", 5, {"世界", "世界$"}},     // a wide char never straddles the edge
      {"a世", 2, {"a", "世$"}},
      {"世", 1, {"世", "$"}},               // wider than the row: alone on it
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
      {"c1\xc2\x9b" "x", "c1x"},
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
