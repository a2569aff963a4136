// When a finished turn rings: slow, and the window not known to be in front.
#include "repl/notify.hpp"

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace dovrel::repl {
namespace {

using std::chrono::milliseconds;

TEST(NotifyTest, OnlySlowTurnsOutOfFocusRing) {
  struct {
    const char* name;
    milliseconds after;
    bool focused;
    bool osc9;
    milliseconds elapsed;
    std::string want;
  } cases[] = {
      {"quick", milliseconds(10000), false, true, milliseconds(9999), ""},
      {"slow, in front", milliseconds(10000), true, true, milliseconds(14200), ""},
      {"slow, elsewhere", milliseconds(10000), false, false, milliseconds(14200), "\a"},
      {"slow, elsewhere, OSC 9 shown", milliseconds(10000), false, true, milliseconds(14200),
       "\a\x1b]9;dovrel: answer ready · 14.2s · model\a"},
      {"switched off", milliseconds(0), false, true, milliseconds(60000), ""},
      {"exactly the limit", milliseconds(2000), false, false, milliseconds(2000), "\a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Notifier n{.after = c.after, .focused = c.focused, .osc9 = c.osc9};
    EXPECT_EQ(n.TurnEnded(c.elapsed, "model"), c.want);
  }
}

// The model's name is the service's text: an escape or a bell in it cannot
// end the notification early or start a sequence of its own.
TEST(NotifyTest, TheModelNameCannotEndTheSequence) {
  const Notifier n{.after = milliseconds(1), .focused = false, .osc9 = true};
  const std::string out = n.TurnEnded(milliseconds(5000), "evil\x1b]0;title\a\x1b[2J");
  ASSERT_TRUE(out.starts_with("\a\x1b]9;dovrel: answer ready · 5.0s · evil"));
  const std::string inner = out.substr(5, out.size() - 6);
  EXPECT_EQ(inner.find('\x1b'), std::string::npos) << inner;
  EXPECT_EQ(inner.find('\a'), std::string::npos) << inner;
  EXPECT_TRUE(out.ends_with("\a"));
}

class Osc9Test : public ::dovrel::testing::TempHomeTest {};

TEST_F(Osc9Test, KnownTerminalsOnly) {
  struct {
    const char* program;
    bool shows;
  } cases[] = {{"iTerm.app", true},       {"WezTerm", true}, {"ghostty", true},
               {"Apple_Terminal", false}, {"tmux", false},   {nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program ? c.program : "unset");
    setEnv("TERM_PROGRAM", c.program ? std::optional<std::string>(c.program) : std::nullopt);
    EXPECT_EQ(TerminalShowsOsc9(), c.shows);
  }
}

}  // namespace
}  // namespace dovrel::repl
