// Inputs kept across runs and the ctrl+r search over them, on the fakes.
#include "repl/history_search.hpp"

#include <gtest/gtest.h>

#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

// Tests the search at three levels: FindFolded on plain strings, HistorySearch fed with hand-built
// key messages, and the whole screen on the fakes. Open and each OnKey get the same entries,
// oldest first, because match is an index into them, or -1 when nothing matches. On the screen the
// input keeps its draft until a match is taken, and a taken match still has to be sent.
TEST(FindFoldedTest, FindsWithoutCase) {
  using Span = std::optional<std::pair<std::size_t, std::size_t>>;
  struct {
    std::string hay, needle;
    // A half-open range of bytes, not of letters. In "Ärger im Büro" the Ä takes two bytes, so the
    // B sits at 10, and "büro" with its two-byte ü ends at 15.
    Span want;
  } cases[] = {
      {"Deploy the API", "api", Span{{11, 14}}},
      {"deploy", "DEP", Span{{0, 3}}},
      {"Ärger im Büro", "büro", Span{{10, 15}}},  // non-ASCII letters fold too
      {"ÉCOLE", "école", Span{{0, 6}}},
      {"abc", "abd", std::nullopt},
      {"ab", "abc", std::nullopt},
      {"anything", "", Span{{0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hay + " / " + c.needle);
    EXPECT_EQ(FindFolded(c.hay, c.needle), c.want);
  }
}

TEST(HistorySearchTest, TypingRefinesAndCtrlRGoesOlder) {
  const std::vector<std::string> entries = {"git status", "make test", "git push", "Make lint"};
  HistorySearch s = HistorySearch::Open(entries);
  EXPECT_EQ(s.match, 3) << "the newest entry first";
  struct Step {
    // The keys build on each other. "mak" finds "Make lint" at 3 and ctrl+r steps back to "make
    // test" at 1. "makx" finds nothing, and each backspace searches again from the newest entry,
    // so the match returns to 3 and not to 1. The fourth backspace empties the query, which also
    // matches the newest.
    std::string key;
    int match;
    HistorySearch::Step step = HistorySearch::Step::Searching;
  } steps[] = {
      {"m", 3},         {"a", 3},         {"k", 3},         {"ctrl+r", 1},
      {"ctrl+r", 1},  // no older match: it stays
      {"x", -1},        {"backspace", 3}, {"backspace", 3}, {"backspace", 3},
      {"backspace", 3}, {"g", 2},         {"ctrl+r", 0},    {"enter", 0, HistorySearch::Step::Take},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.key + " after " + s.query);
    // Named keys such as "enter" carry no text, while a single letter is both key and text.
    const bool named = st.key.size() > 1;
    EXPECT_EQ(s.OnKey(runtime::KeyMsg{st.key, named ? "" : st.key, false}, entries), st.step);
    EXPECT_EQ(s.match, st.match);
  }
}

TEST(HistorySearchTest, CancelKeysAndATakeWithoutMatch) {
  const std::vector<std::string> entries = {"one"};
  for (const char* key : {"esc", "ctrl+g", "ctrl+c"}) {
    HistorySearch s = HistorySearch::Open(entries);
    EXPECT_EQ(s.OnKey(runtime::KeyMsg{key, "", false}, entries), HistorySearch::Step::Cancel) << key;
  }
  HistorySearch s = HistorySearch::Open(entries);
  // No entry holds a z, so match is -1 and there is no index to take.
  s.OnKey(runtime::KeyMsg{"z", "z", false}, entries);
  EXPECT_EQ(s.OnKey(runtime::KeyMsg{"tab", "", false}, entries), HistorySearch::Step::Cancel) << "nothing to take";
}

using HistoryScreenTest = ScreenTest;

TEST_F(HistoryScreenTest, EarlierRunsComeBeforeThisRunsInputs) {
  fake_.SharedState().input_log = {"from yesterday", "older ask"};
  Restart();
  Submit("ask today");
  RunTurn();
  Key("up");
  EXPECT_EQ(m_->input.Value(), "ask today");
  Key("up");
  EXPECT_EQ(m_->input.Value(), "older ask");
  Key("up");
  EXPECT_EQ(m_->input.Value(), "from yesterday");
}

TEST_F(HistoryScreenTest, AcceptedInputsAreKeptUnlessTheyStartWithABlank) {
  // Typed by hand instead of with Submit, so that the write is still pending when the first check
  // runs.
  d_->Type("/version");
  Key("enter");
  EXPECT_TRUE(fake_.SharedState().kept.empty()) << "written off the loop";
  d_->RunPending();
  Submit(" /version");
  Submit("/help");
  EXPECT_EQ(fake_.SharedState().kept, (std::vector<std::string>{"/version", "/help"}));
}

TEST_F(HistoryScreenTest, CtrlRFindsTakesAndCancels) {
  fake_.SharedState().input_log = {"explain the upload handler", "fix the tests", "explain again"};
  Restart();
  d_->Type("draft");
  Key("ctrl+r");
  d_->Type("UPLOAD");
  EXPECT_NE(d_->View().find("⌕ history UPLOAD"), std::string::npos) << d_->View();
  EXPECT_NE(d_->View().find("explain the upload handler"), std::string::npos);
  EXPECT_EQ(m_->input.Value(), "draft") << "the input waits for the choice";
  Key("esc");
  EXPECT_FALSE(m_->typing.search);
  EXPECT_EQ(m_->input.Value(), "draft") << "cancelling restores the input";
  EXPECT_EQ(d_->View().find("⌕ history"), std::string::npos);

  Key("ctrl+r");
  // The newest match is "explain again"; ctrl+r then passes over "fix the tests" to the oldest
  // entry.
  d_->Type("explain");
  Key("ctrl+r");
  Key("enter");
  EXPECT_EQ(m_->input.Value(), "explain the upload handler");
  EXPECT_TRUE(fake_.Requests().empty()) << "taking a match does not send it";
}

TEST_F(HistoryScreenTest, EscThenACommandInOneReadIsEscThenTheCommand) {
  // Terminals send alt with a key as ESC followed by that key, so these bytes could also be read
  // as alt+/ and the slash would be lost to the command.
  d_->Type("\x1b/version\r");
  EXPECT_TRUE(m_->notice.starts_with("dovrel 0.3.1 · ")) << m_->notice;
  EXPECT_TRUE(fake_.Requests().empty()) << "nothing went to the model";
}

}  // namespace
}  // namespace dovrel::repl::testing
