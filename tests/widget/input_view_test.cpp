/*
 * Compares the rendered view cell by cell. Cur builds the marked cell expected under the cursor
 * and Sp the padding, while Lines splits a view into rows. A focused input carries the mark, so
 * tests that care only about text, wrapping or scrolling blur it before reading the view. The
 * width covers the prompt, the text and one spare cell at the end, and rows are padded to fill it.
 */
#include <gtest/gtest.h>

#include "input_test_util.hpp"
#include "style/style.hpp"

namespace dovrel::widget {
namespace {

using testing::Make;
using testing::Press;

// The cell the terminal's cursor goes to, marked for the runtime.
std::string Cur(std::string_view glyph) { return std::string(runtime::kCursorMark) + std::string(glyph); }
std::string Sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

std::vector<std::string> Lines(const std::string& view) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = view.find('\n', start);
    // On the last row nl is npos, so the count is huge and substr stops at the end of the view. A
    // view that ends in a line break gives a final empty row.
    out.push_back(view.substr(start, nl - start));
    if (nl == std::string::npos) return out;
    start = nl + 1;
  }
}

class InputViewTest : public ::testing::Test {
 protected:
  // The expected rows hold no styling sequences, so the color profile is fixed before each test.
  void SetUp() override { style::SetProfile(style::Profile::NoColor); }
};

TEST_F(InputViewTest, WrapsRowsAndPutsThePromptOnEach) {
  Input in = Make("hello world foo", 10);
  // The text fills only three rows; the fourth still gets its prompt and padding.
  in.SetHeight(4);
  in.Blur();
  EXPECT_EQ(Lines(in.View()), (std::vector<std::string>{
                                  "> hello " + Sp(2),
                                  "> world " + Sp(2),
                                  "> foo" + Sp(5),
                                  "> " + Sp(8),
                              }));
}

// The mark adds no width: "ab|c" is 2 prompt cells, 3 of text and 5 of padding, ten in all. On a
// tab the cursor covers all four of its cells.
TEST_F(InputViewTest, MarksTheCursorsCellForTheTerminal) {
  struct {
    std::string marked;
    std::string row;
  } cases[] = {
      {"ab|c", "> ab" + Cur("c") + Sp(5)},
      {"abc|", "> abc" + Cur(" ") + Sp(4)},
      {"abcdefg|", "> abcdefg" + Cur(" ")},  // a full row keeps its cursor in the spare cell
      {"|世界", "> " + Cur("世") + "界" + Sp(4)},
      {"a|\tb", "> a" + Cur(Sp(4)) + "b" + Sp(2)},
      {"|", "> " + Cur(" ") + Sp(7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marked);
    EXPECT_EQ(Make(c.marked, 10).View(), c.row);
  }
}

TEST_F(InputViewTest, EveryRowIsExactlyTheWidth) {
  const std::string values[] = {
      "plain words that wrap over several rows of the box",
      "世界世界世界世界世界世界世界",
      "mixed 世界 and \U0001F44D\U0001F3FD emoji \U0001F1E9\U0001F1EA flags e\u0301 marks",
      "averyveryverylongwordwithoutanyblankinsideitatall",
      "tabs\tand\tmore\ttabs",
      "\n\nblank lines\n\n",
  };
  for (const std::string& value : values) {
    // Width 4 leaves a single text cell after the prompt and the spare cell, so a wide character
    // fits only by taking the spare one as well.
    for (int width : {4, 7, 10, 23}) {
      SCOPED_TRACE(value + " @" + std::to_string(width));
      Input in = Make(value, width);
      in.SetHeight(5);
      for (bool focused : {true, false}) {
        if (!focused) in.Blur();
        const std::vector<std::string> rows = Lines(in.View());
        ASSERT_EQ(rows.size(), 5u);
        // Focused rows are measured with the mark in them, so this also holds StringWidth to
        // counting it as zero.
        for (const std::string& row : rows) EXPECT_EQ(style::StringWidth(row), width) << row;
      }
    }
  }
}

TEST_F(InputViewTest, ScrollsToKeepTheCursorVisible) {
  // Make leaves the cursor at the end, so the first view shows the last two lines.
  Input in = Make("one\ntwo\nthree\nfour", 12);
  in.SetHeight(2);
  in.Blur();
  EXPECT_EQ(in.View(), "> three" + Sp(5) + "\n> four" + Sp(6));
  (void)in.Focus();
  Press(in, {"up"});
  EXPECT_EQ(Lines(in.View())[0], "> thre" + Cur("e") + Sp(5));  // no scroll while still visible
  // Two more steps up leave the visible rows, and the view scrolls just far enough for "one" to be
  // on top.
  Press(in, {"up", "up"});
  in.Blur();
  EXPECT_EQ(in.View(), "> one" + Sp(7) + "\n> two" + Sp(7));
  (void)in.Focus();
  Press(in, {"ctrl+end"});
  in.Blur();
  EXPECT_EQ(in.View(), "> three" + Sp(5) + "\n> four" + Sp(6));
  // Deleting lines pulls the view back instead of leaving blank rows.
  (void)in.Focus();
  Press(in, {"ctrl+u", "backspace"});
  in.Blur();
  EXPECT_EQ(in.View(), "> two" + Sp(7) + "\n> three" + Sp(5));
}

// The height is kept between 1 and max_height, so 20 becomes 8 and 0 becomes 1.
TEST_F(InputViewTest, HeightIsClampedToTheMaximum) {
  Input in;
  in.max_height = 8;
  in.SetHeight(20);
  EXPECT_EQ(in.Height(), 8);
  in.SetHeight(0);
  EXPECT_EQ(in.Height(), 1);
}

TEST_F(InputViewTest, PlaceholderShowsWhileEmpty) {
  Input in = Make("", 12);
  in.placeholder = "Ask anything at all";
  in.SetHeight(2);
  // The placeholder is cut, not wrapped: its first ten cells fill the row, the spare cell
  // included, and the second row stays blank.
  EXPECT_EQ(in.View(), "> " + Cur("A") + "sk anythi\n> " + Sp(10));
  in.Blur();
  EXPECT_EQ(in.View(), "> Ask anythi\n> " + Sp(10));
  (void)in.Focus();
  Press(in, {"x"});
  EXPECT_EQ(Lines(in.View())[0], "> x" + Cur(" ") + Sp(8));
}

// The prompt is measured in cells, not bytes: "❯ " takes four bytes but two cells. An empty prompt
// gives its cells back to the row.
TEST_F(InputViewTest, PromptCanChange) {
  Input in = Make("abc", 10);
  in.prompt = "❯ ";
  in.Blur();
  EXPECT_EQ(in.View(), "❯ abc" + Sp(5));
  in.prompt = "";
  EXPECT_EQ(in.View(), "abc" + Sp(7));
}

}  // namespace
}  // namespace dovrel::widget
