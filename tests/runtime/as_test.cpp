// Converting a runtime message to a screen's variant of message types.
#include "runtime/as.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace dovrel::runtime {
namespace {

struct PingMsg {
  int n = 0;
};

using ScreenMsg = std::variant<KeyMsg, PasteMsg, WindowSizeMsg, PingMsg>;

// The index shows which alternative was chosen, and the checks after the loop show that the
// contents came along, which an index alone would not reveal.
TEST(As, EachAlternativeComesBackAsItselfWithItsValue) {
  struct Case {
    const char* name;
    Msg msg;
    std::size_t index;
  } cases[] = {
      {"key", KeyMsg{"ctrl+a", "", false}, 0},
      {"paste", PasteMsg{"two\nlines"}, 1},
      {"size", WindowSizeMsg{100, 30}, 2},
      {"screen's own", PingMsg{7}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto typed = As<ScreenMsg>(c.msg);
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(typed->index(), c.index);
  }
  EXPECT_EQ(std::get<KeyMsg>(*As<ScreenMsg>(Msg(KeyMsg{"ctrl+a", "", false}))), (KeyMsg{"ctrl+a", "", false}));
  EXPECT_EQ(std::get<PasteMsg>(*As<ScreenMsg>(Msg(PasteMsg{"two\nlines"}))).text, "two\nlines");
  EXPECT_EQ(std::get<WindowSizeMsg>(*As<ScreenMsg>(Msg(WindowSizeMsg{100, 30}))), (WindowSizeMsg{100, 30}));
  EXPECT_EQ(std::get<PingMsg>(*As<ScreenMsg>(Msg(PingMsg{7}))).n, 7);
}

// A string holding the same text as a key is still no KeyMsg: the match is by exact type, with no
// conversion. An empty message holds no type at all, so it gives none as well and does not throw.
TEST(As, AMessageOfNoAlternativeIsNone) {
  struct OtherMsg {};
  struct Case {
    const char* name;
    Msg msg;
  } cases[] = {
      {"another screen's message", OtherMsg{}},
      {"a runtime message the screen does not take", QuitMsg{}},
      {"a near type", std::string("ctrl+a")},
      {"no message", Msg{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(As<ScreenMsg>(c.msg).has_value());
  }
}

TEST(Overloaded, CallsTheHandlerOfTheHeldAlternative) {
  // std::visit needs a handler for each alternative of ScreenMsg, and they must share one return
  // type, here std::string. Adding an alternative to the variant without a lambda for it stops
  // this from compiling.
  const auto name = [](const ScreenMsg& msg) {
    return std::visit(
        Overloaded{[](const KeyMsg& k) { return "key " + k.key; }, [](const PasteMsg& p) { return "paste " + p.text; },
                   [](const WindowSizeMsg& s) { return "size " + std::to_string(s.width); },
                   [](const PingMsg& p) { return "ping " + std::to_string(p.n); }},
        msg);
  };
  // The message converts to ScreenMsg when it is passed in, so the variant is built from the plain
  // struct.
  EXPECT_EQ(name(KeyMsg{"up", "", false}), "key up");
  EXPECT_EQ(name(PasteMsg{"x"}), "paste x");
  EXPECT_EQ(name(WindowSizeMsg{80, 24}), "size 80");
  EXPECT_EQ(name(PingMsg{2}), "ping 2");
}

}  // namespace
}  // namespace dovrel::runtime
