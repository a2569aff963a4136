// The input shows the terminal's own cursor: a mark in the view, moved by
// editing, gone without the focus, and no timer of its own.
#include <gtest/gtest.h>

#include "input_test_util.hpp"
#include "style/style.hpp"

namespace dovrel::widget {
namespace {

using testing::Key;
using testing::Make;
using testing::Press;

// Where the mark stands: the view's text before it, marks removed.
std::string BeforeMark(const Input& in) {
  const std::string view = in.View();
  const std::size_t at = view.find(runtime::kCursorMark);
  return at == std::string::npos ? "<none>" : view.substr(0, at);
}

int Marks(const Input& in) {
  const std::string view = in.View();
  int n = 0;
  for (std::size_t at = view.find(runtime::kCursorMark); at != std::string::npos;
       at = view.find(runtime::kCursorMark, at + 1)) {
    ++n;
  }
  return n;
}

class InputCursorTest : public ::testing::Test {
 protected:
  void SetUp() override { style::SetProfile(style::Profile::NoColor); }
};

TEST_F(InputCursorTest, OneMarkFollowsTheCursorAcrossRows) {
  Input in = Make("hello world foo|", 10);
  in.SetHeight(3);
  EXPECT_EQ(Marks(in), 1);
  EXPECT_EQ(BeforeMark(in), "> hello   \n> world   \n> foo");
  Press(in, {"left", "left", "left", "left"});
  EXPECT_EQ(BeforeMark(in), "> hello   \n> world");
  Press(in, {"home", "right"});
  EXPECT_EQ(Marks(in), 1);
  EXPECT_EQ(BeforeMark(in), "> h");
}

TEST_F(InputCursorTest, PlaceholderKeepsTheCursorOnItsFirstCell) {
  Input in = Make("");
  in.placeholder = "Ask anything";
  EXPECT_EQ(BeforeMark(in), "> ");
  EXPECT_NE(in.View().find("Ask anything"), std::string::npos);
}

TEST_F(InputCursorTest, NoMarkWithoutTheFocus) {
  Input in = Make("abc|");
  in.Blur();
  EXPECT_EQ(Marks(in), 0);
  in.Focus();
  EXPECT_EQ(Marks(in), 1);
}

TEST_F(InputCursorTest, NoMessageChangesAnIdleInput) {
  // Nothing to time: an input left alone looks the same forever.
  Input in = Make("ab|c");
  const std::string before = in.View();
  in.Update(runtime::Msg(runtime::WindowSizeMsg{80, 24}));
  in.Update(runtime::Msg(42));
  in.Update(runtime::Msg(Key("f7")));
  EXPECT_EQ(in.View(), before);
}

}  // namespace
}  // namespace dovrel::widget
