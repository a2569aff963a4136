// /apply, /undo, /run and /edit on the fake services, in a throw-away
// project folder whose files are real: the question on the notice line, what
// the mode changes, and the output that goes along with the next request.
#include "repl/proposals.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

namespace fs = std::filesystem;

// The hunk covers both lines of the a.txt that SetUp writes: "one" is context, "two" goes and
// "TWO" comes. That gives the "+1 -1" of the preview and "one\nTWO\n" as the result. It is also
// the answer's single fenced block, which the "/apply 2" check depends on.
constexpr std::string_view kDiff =
    "Fix:\n\n```diff\n--- a/a.txt\n+++ b/a.txt\n@@ -1,2 +1,2 @@\n one\n-two\n+TWO\n```\n";

class ProposalsTest : public HomeScreenTest {
 protected:
  void SetUp() override {
    HomeScreenTest::SetUp();
    // The mode is set by chmod after the write because chmod ignores the umask. The tests can then
    // compare against exactly 0640, and a rewrite that creates the file with default permissions
    // shows up.
    Write(Cwd() + "/a.txt", "one\ntwo\n");
    ::chmod((Cwd() + "/a.txt").c_str(), 0640);
  }
  /// A fresh screen in `mode` whose last answer is `answer`.
  void Answered(std::string_view answer, std::string mode = "ask") {
    // The mode goes into opt_ before the restart, while the history is filled in after it, since
    // the screen is a fresh one. No turn runs here: the answer is placed directly where /apply and
    // /run look for it.
    opt_.mode = std::move(mode);
    Restart();
    m_->chat.history = {{"user", "fix it"}, {"assistant", std::string(answer)}};
  }
  std::string A() const { return Read(Cwd() + "/a.txt"); }
};

TEST_F(ProposalsTest, AskPreviewsThenAppliesOnlyAfterYes) {
  struct Case {
    const char* key;
    std::string file;
    std::string notice;
  };
  const std::vector<Case> cases = {
      {"n", "one\ntwo\n", "nothing written"},
      {"esc", "one\ntwo\n", "nothing written"},
      {"y", "one\nTWO\n", "✓ applied to 1 file: a.txt · /undo reverts it"},
      {"enter", "one\nTWO\n", "✓ applied to 1 file: a.txt · /undo reverts it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The file is reset in each round because an accepted diff leaves "TWO" behind. Without this
    // the "enter" round, coming after "y", would find no "two" to replace.
    Write(Cwd() + "/a.txt", "one\ntwo\n");
    Answered(kDiff);
    Submit("/apply");
    // The preview and its question arrive with the pending commands, so nothing can be checked
    // before they have run. /run differs: its question is there as soon as it is submitted.
    d_->RunPending();
    ASSERT_FALSE(d_->Printed().empty());
    const std::string preview = Plain(d_->Printed().back());
    EXPECT_NE(preview.find("a.txt  +1 -1"), std::string::npos) << preview;
    EXPECT_NE(preview.find("-two"), std::string::npos) << preview;
    EXPECT_NE(preview.find("+TWO"), std::string::npos) << preview;
    EXPECT_EQ(Plain(m_->notice), "apply the changes to 1 file? y/enter apply · n/esc nothing is written");
    EXPECT_EQ(A(), "one\ntwo\n") << "nothing before the answer";
    Key("x");  // any other key leaves the question open
    EXPECT_EQ(m_->proposals.asking, Proposals::Question::Apply);
    Key(c.key);
    d_->RunPending();
    EXPECT_EQ(A(), c.file);
    EXPECT_EQ(Plain(m_->notice), c.notice);
  }
}

TEST_F(ProposalsTest, AutoEditAppliesAtOnceAndUndoRestoresBytesAndMode) {
  Answered(kDiff, "auto-edit");
  Submit("/apply");
  d_->RunPending();
  EXPECT_EQ(A(), "one\nTWO\n");
  EXPECT_EQ(Mode(Cwd() + "/a.txt"), 0640U);
  EXPECT_TRUE(fs::exists(Home() + "/.dovrel/undo/" + m_->chat.session_id + ".json"));

  // A restart keeps the journal: the same conversation undoes it.
  const std::string id = m_->chat.session_id;
  Restart();
  // The journal file carries the session id in its name, so putting the old id back is what leads
  // /undo to it.
  m_->chat.session_id = id;
  Submit("/undo");
  d_->RunPending();
  EXPECT_EQ(A(), "one\ntwo\n");
  EXPECT_EQ(Mode(Cwd() + "/a.txt"), 0640U);
  EXPECT_EQ(Plain(m_->notice), "✓ reverted 1 file: a.txt");
  // One apply makes one step to undo. The first /undo used it up, so a second has nothing left,
  // even though the file has changed since.
  Submit("/undo");
  d_->RunPending();
  EXPECT_EQ(Plain(m_->notice), "✗ nothing reverted: nothing to undo");
}

TEST_F(ProposalsTest, RefusalsAndAnswersWithoutChangesWriteNothing) {
  // Each case stops at a different stage: no diff in the answer at all, a hunk whose old line
  // "nope" is not the file's first line "one", and a path that climbs out of the project with
  // "..".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Just words.", "no change to apply in the last answer"},
      {"```diff\n--- a/a.txt\n+++ b/a.txt\n@@ -1 +1 @@\n-nope\n+x\n```\n",
       "✗ nothing written: a.txt: hunk 1 does not match near line 1"},
      {"```diff\n--- a/../x.txt\n+++ b/../x.txt\n@@ -0,0 +1 @@\n+x\n```\n",
       "✗ nothing written: ../x.txt: outside the project folder"},
  };
  for (const auto& [answer, notice] : cases) {
    // In yolo mode no question stands between /apply and the write, so an unchanged a.txt is due
    // to the refusal itself and not to an unanswered question.
    Answered(answer, "yolo");
    Submit("/apply");
    d_->RunPending();
    EXPECT_EQ(Plain(m_->notice), notice);
    EXPECT_EQ(A(), "one\ntwo\n");
  }
  Answered(kDiff, "yolo");
  Submit("/apply 2");
  EXPECT_EQ(Plain(m_->notice), "no code block 2 · the last answer has 1");
}

TEST_F(ProposalsTest, RunConfirmsAndItsOutputGoesWithTheNextRequest) {
  // auto-edit applies diffs without asking, but a command still needs a yes in this mode.
  Answered("```bash\necho hello\nexit 3\n```\n", "auto-edit");
  Submit("/run");
  EXPECT_EQ(Plain(m_->notice), "run it? y/enter run · n/esc no");
  Key("y");
  d_->RunPending();
  const std::string printed = Plain(d_->Printed().back());
  EXPECT_NE(printed.find("$ echo hello"), std::string::npos) << printed;
  EXPECT_NE(printed.find("hello\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("exit 3"), std::string::npos) << printed;

  fake_.Answer({"ok"});
  Submit("what now?");
  d_->RunPending();
  const auto requests = fake_.Requests();
  ASSERT_FALSE(requests.empty());
  // The last message of the newest request is the one just typed. The output is appended to that
  // text under a header that names the script by its first line and gives its exit status.
  const std::string& sent = requests.back().back().content;
  EXPECT_TRUE(sent.starts_with("what now?\n\n--- file: output of echo hello … (exit 3) ---\n")) << sent;
  EXPECT_NE(sent.find("hello\n"), std::string::npos);
  bool shown = false;
  for (const std::string& line : d_->Printed())
    shown = shown || Plain(line).find("📎 output of echo hello") != std::string::npos;
  EXPECT_TRUE(shown);

  // It went once: the request after that carries nothing.
  fake_.Answer({"ok"});
  Submit("and then?");
  d_->RunPending();
  // Comparing the whole message, not just its start, proves that no output block trails behind it.
  EXPECT_EQ(fake_.Requests().back().back().content, "and then?");
}

TEST_F(ProposalsTest, YoloRunsAtOnceExceptWhatDestroysData) {
  Answered("```sh\necho at-once\n```\n", "yolo");
  Submit("/run");
  EXPECT_EQ(m_->proposals.asking, Proposals::Question::None);
  d_->RunPending();
  EXPECT_NE(Plain(d_->Printed().back()).find("at-once"), std::string::npos);

  // The folder is real, so if the command ran despite the "n", the file checked below would be
  // gone.
  Write(Cwd() + "/keep/x.txt", "x");
  Answered("```sh\nrm -rf keep\n```\n", "yolo");
  Submit("/run");
  EXPECT_EQ(Plain(m_->notice), "⚠ recursive delete: this destroys data · run it? y/enter run · n/esc no");
  Key("n");
  d_->RunPending();
  EXPECT_TRUE(fs::exists(Cwd() + "/keep/x.txt"));
  EXPECT_EQ(Plain(m_->notice), "not run");
}

TEST_F(ProposalsTest, EditAddsTheInstructionAtTheEndAndPreviewsTheAnswer) {
  opt_.mode = "ask";
  Restart();
  // Answered() is not used here because the diff has to come back as the reply to /edit itself,
  // through a complete turn.
  fake_.Answer({std::string(kDiff)});
  Submit("/edit make two loud @a.txt");
  d_->RunPending();
  const auto requests = fake_.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().front().role, "system");
  EXPECT_EQ(requests.back().front().content.find("unified diff"), std::string::npos) << "not in the system prompt";
  const std::string& sent = requests.back().back().content;
  // The order is fixed: the typed text, then the file named with @, then the instruction as the
  // very end of the message.
  EXPECT_TRUE(sent.starts_with("make two loud @a.txt\n\n--- file: a.txt ---\n")) << sent;
  EXPECT_TRUE(sent.ends_with(std::string(kEditInstruction))) << sent;
  EXPECT_EQ(m_->proposals.asking, Proposals::Question::Apply);
  Key("y");
  d_->RunPending();
  EXPECT_EQ(A(), "one\nTWO\n");
}

// The live region of a running command: its last lines below the command,
// the output's own last line break making no empty row.
TEST(RunView, ShowsTheLastLinesOfTheOutput) {
  struct Case {
    std::string output;
    std::vector<std::string> rows;
  };
  // At most three rows are shown, so "a" drops out of the four-line output. A lone line break
  // counts as no output, while three of them give three empty rows.
  const std::vector<Case> cases = {
      {"", {}},
      {"\n", {}},
      {"one\n", {"one"}},
      {"a\nb\nc\nd\n", {"b", "c", "d"}},
      {"a\nb", {"a", "b"}},
      {"\nfirst\n", {"", "first"}},  // output opening with a blank line
      {"\n\n\n", {"", "", ""}},
      {"x\n\ny\n", {"x", "", "y"}},
  };
  const ui::Styles s = ui::NewStyles(false, ui::ThemeByName("dovrel").first);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.output));
    Proposals p;
    p.command = "make";
    p.output = c.output;
    const std::string view = Plain(p.RunView(s, 80, 3));
    // The view is compared as a whole. With no output it must end right after the command line,
    // without a trailing line break.
    std::string want = "  $ make  esc stops it";
    for (const std::string& row : c.rows) want += "\n  " + row;
    EXPECT_EQ(view, want);
  }
}

}  // namespace
}  // namespace dovrel::repl::testing
