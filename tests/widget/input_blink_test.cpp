/*
 * Steps the cursor's blinking by hand, with no real waiting. Scheduled runs the command an Input
 * returns, checks that it requests a tick, and fires the tick's callback at once to obtain the
 * BlinkMsg. The tests feed that message back through Update, so a chain advances one phase per
 * call, and CursorDrawn reads the phase from the view.
 */
#include <gtest/gtest.h>

#include "input_test_util.hpp"
#include "style/style.hpp"

namespace dovrel::widget {
namespace {

using testing::Key;
using testing::Make;

// The blink message a blink command asks the runtime's timer to deliver.
BlinkMsg Scheduled(const runtime::Cmd& cmd) {
  EXPECT_TRUE(cmd);
  const runtime::Msg msg = cmd();
  const auto* tick = std::any_cast<runtime::TickRequestMsg>(&msg);
  EXPECT_NE(tick, nullptr);
  // EXPECT_NE records a failure but does not stop the helper, so this return keeps the null
  // pointer from being dereferenced below.
  if (tick == nullptr) return {};
  EXPECT_EQ(tick->after, kBlinkInterval);
  const runtime::Msg fired = tick->make(std::chrono::steady_clock::now());
  EXPECT_NE(std::any_cast<BlinkMsg>(&fired), nullptr);
  return std::any_cast<BlinkMsg>(fired);
}

bool CursorDrawn(const Input& in) { return in.View().find("\x1b[7m") != std::string::npos; }

class InputBlinkTest : public ::testing::Test {
 protected:
  void SetUp() override { style::SetProfile(style::Profile::NoColor); }
};

TEST_F(InputBlinkTest, BlinkTogglesTheCursorAndSchedulesTheNext) {
  Input in = Make("abc");
  const BlinkMsg first = Scheduled(in.Blink());
  ASSERT_TRUE(CursorDrawn(in));
  const BlinkMsg second = Scheduled(in.Update(runtime::Msg(first)));
  EXPECT_FALSE(CursorDrawn(in));
  Scheduled(in.Update(runtime::Msg(second)));
  EXPECT_TRUE(CursorDrawn(in));
}

TEST_F(InputBlinkTest, TypingShowsTheCursorAndRetiresTheOldChain) {
  Input in = Make("abc");
  const BlinkMsg old_chain = Scheduled(in.Blink());
  (void)in.Update(runtime::Msg(old_chain));  // now hidden
  ASSERT_FALSE(CursorDrawn(in));
  const BlinkMsg new_chain = Scheduled(in.Update(runtime::Msg(Key("d"))));
  EXPECT_TRUE(CursorDrawn(in));
  // The keystroke started a new chain, so a message from the old one must neither hide the cursor
  // nor return a command; otherwise two chains would toggle the same cursor.
  EXPECT_FALSE(in.Update(runtime::Msg(old_chain)));
  EXPECT_TRUE(CursorDrawn(in));
  Scheduled(in.Update(runtime::Msg(new_chain)));
  EXPECT_FALSE(CursorDrawn(in));
}

TEST_F(InputBlinkTest, OtherInputsAndBlurredInputsIgnoreBlinks) {
  Input in = Make("abc");
  Input other = Make("xyz");
  const BlinkMsg mine = Scheduled(in.Blink());
  EXPECT_FALSE(other.Update(runtime::Msg(mine)));
  EXPECT_TRUE(CursorDrawn(other));
  in.Blur();
  // The message belongs to this input, but without the focus it gives no follow-up command, which
  // ends the chain.
  EXPECT_FALSE(in.Update(runtime::Msg(mine)));
  EXPECT_FALSE(CursorDrawn(in));
  // Focusing again restarts the blinking with a visible cursor.
  const BlinkMsg again = Scheduled(in.Focus());
  EXPECT_TRUE(CursorDrawn(in));
  EXPECT_TRUE(in.Update(runtime::Msg(again)));
}

TEST_F(InputBlinkTest, UnboundKeysAndOtherMessagesGiveNoCommand) {
  Input in = Make("abc");
  EXPECT_FALSE(in.Update(runtime::Msg(Key("f7"))));
  EXPECT_FALSE(in.Update(runtime::Msg(runtime::WindowSizeMsg{80, 24})));
  EXPECT_FALSE(in.Update(runtime::Msg(42)));
}

}  // namespace
}  // namespace dovrel::widget
