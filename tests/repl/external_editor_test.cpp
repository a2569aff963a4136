// ctrl+g and ctrl+x ctrl+e on the fakes: the input's text (chips in full)
// goes to the editor with the terminal handed over, and what comes back
// replaces the input unless the editor failed.
#include "repl/external_editor.hpp"

#include <gtest/gtest.h>

#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

using EditorTest = ScreenTest;

TEST_F(EditorTest, BothKeysOpenTheInputAndTheEditedTextReplacesIt) {
  // The second way in is a chord of two keys, so each case is a list of keys pressed in order.
  for (const std::vector<std::string>& keys : {std::vector<std::string>{"ctrl+g"}, {"ctrl+x", "ctrl+e"}}) {
    SCOPED_TRACE(keys.front());
    // A fresh screen for each case, so the draft and the hand-over count of the first do not carry
    // into the second.
    Restart();
    fake_.SharedState().edited.clear();
    fake_.SharedState().editor = [](const std::string& text) -> Result<std::string> { return text + " edited\n"; };
    d_->Type("draft");
    for (const std::string& k : keys) Key(k);
    d_->RunPending();
    EXPECT_EQ(d_->HandOvers(), 1);
    EXPECT_EQ(fake_.SharedState().edited, std::vector<std::string>{"draft"});
    EXPECT_EQ(m_->input.Value(), "draft edited") << "the editor's final line break is not the input's";
    EXPECT_TRUE(fake_.Requests().empty()) << "edited, not sent";
  }
}

TEST_F(EditorTest, AFailingEditorLeavesTheInputAndSaysWhy) {
  // No editor function is set, and the fake then fails with the status quoted in the notice.
  d_->Type("keep this");
  Key("ctrl+g");
  d_->RunPending();
  EXPECT_EQ(m_->input.Value(), "keep this");
  EXPECT_EQ(m_->notice, "✗ editor: vi exited with status 1 · the input is as it was");
}

TEST_F(EditorTest, ChipsAreEditedInFullAndComeBackAsChips) {
  std::string log;
  // Twenty lines are enough for the paste to be folded into a chip.
  for (int i = 0; i < 20; ++i) log += "line " + std::to_string(i) + "\n";
  fake_.SharedState().editor = [](const std::string& text) -> Result<std::string> { return "see:\n" + text; };
  d_->Send(runtime::PasteMsg{log});
  Key("ctrl+g");
  d_->RunPending();
  // The editor gets the pasted text itself, not the chip's label, or the user could not edit it.
  EXPECT_EQ(fake_.SharedState().edited.back(), log);
  // The pasted text came back unchanged after the added line, so it is recognised and folded
  // again.
  EXPECT_EQ(m_->input.Value(), "see:\n[pasted text #1 · 20 lines]");
  ASSERT_EQ(m_->input.Chips().size(), 1U);
}

TEST_F(EditorTest, AnEditTooLongForTheInputChangesNothing) {
  // 40,000 characters against a limit of 32,000: the edit is refused as a whole, not cut to fit,
  // and the draft stays.
  fake_.SharedState().editor = [](const std::string&) -> Result<std::string> { return std::string(40000, 'x'); };
  d_->Type("short");
  Key("ctrl+g");
  d_->RunPending();
  EXPECT_EQ(m_->input.Value(), "short");
  EXPECT_EQ(m_->notice, "✗ edited text too long: 40,000 characters, the input holds 32,000 · the input is as it was");
}

// The chord needs its two keys in direct succession. The typed "e" ends it, so it lands in the
// input, and the later ctrl+e no longer opens the editor.
TEST_F(EditorTest, ACtrlXFollowedByAnotherKeyIsNoEditor) {
  Key("ctrl+x");
  d_->Type("e");
  Key("ctrl+e");
  d_->RunPending();
  EXPECT_EQ(d_->HandOvers(), 0);
  EXPECT_EQ(m_->input.Value(), "e");
}

}  // namespace
}  // namespace dovrel::repl::testing
