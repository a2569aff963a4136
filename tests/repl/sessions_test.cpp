// Going back to a saved conversation and starting a new one.
#include <gtest/gtest.h>

#include "client/fake_service.hpp"
#include "history/history.hpp"
#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

// Fills the fake store in two separate places: `listed` is what the picker shows and resumes from,
// `saved` is what the screen's own saves produce. A test that resumes a conversation prepares the
// first and checks the second.
class SessionsTest : public ScreenTest {
 protected:
  /// A saved conversation `id` last updated `age` ago, listed after those saved before.
  void Saved(const std::string& id, std::chrono::minutes age, const std::vector<api::Message>& messages) {
    // Model and folder differ from the screen's own on purpose, so a test can tell whether
    // resuming took them over. The age is negated because the time lies in the past.
    fake_.SharedState().listed.push_back({.id = id,
                                          .title = dovrel::history::Title(messages),
                                          .model = "old-model",
                                          .cwd = "/elsewhere",
                                          .updated = client::testing::In(-age),
                                          .messages = messages});
  }
  // Indexing the map adds an empty session for an id that was never saved, so use it for ids the
  // test expects to be there.
  history::Session& Stored(const std::string& id) { return fake_.SharedState().saved[id]; }
};

// The picker opens before the listing is known, so an empty result has to close it again and hand
// the focus back to the input.
TEST_F(SessionsTest, NothingSavedYet) {
  Submit("/sessions");
  d_->RunPending();
  EXPECT_EQ(m_->notice, "no saved conversations yet");
  EXPECT_FALSE(m_->sessions.IsOpen());
  EXPECT_TRUE(m_->input.Focused());
}

// The error ends the picker in the same way as an empty listing, and the conversation on screen
// keeps its message.
TEST_F(SessionsTest, AListingFailureLeavesTheConversation) {
  fake_.SharedState().list_error = Error("read /home/ada/.dovrel/sessions: not a directory");
  m_->chat.history = {{"user", "keep"}};
  Submit("/sessions");
  d_->RunPending();
  EXPECT_EQ(m_->notice, "✗ read /home/ada/.dovrel/sessions: not a directory");
  EXPECT_FALSE(m_->sessions.IsOpen());
  EXPECT_EQ(m_->chat.history.size(), 1u);
}

TEST_F(SessionsTest, TheListingIsReadOffTheLoopWhileThePickerSaysSo) {
  Saved("20261201-120000", std::chrono::minutes(5), {{"user", "question"}});
  Submit("/sessions");
  EXPECT_EQ(fake_.SharedState().listings_asked, 0) << "listed on the update loop";
  ASSERT_TRUE(m_->sessions.IsOpen());
  EXPECT_FALSE(m_->input.Focused());
  EXPECT_NE(m_->View().find("reading saved conversations…"), std::string::npos);
  // The picker is open but has no rows yet, so enter must neither close it nor pick a row that
  // does not exist.
  Key("enter");  // nothing to choose yet
  EXPECT_TRUE(m_->sessions.IsOpen());
  d_->RunPending();
  EXPECT_EQ(fake_.SharedState().listings_asked, 1);
  EXPECT_EQ(m_->View().find("reading saved conversations…"), std::string::npos);
  EXPECT_NE(m_->View().find("question"), std::string::npos);
}

TEST_F(SessionsTest, PickerListsTheThirtyNewestWithTheCurrentOneMarked) {
  // Number 0 is the newest at 5 minutes and each next one is a minute older, so the cut at thirty
  // keeps 0 to 29 and drops 30 to 39.
  for (int i = 0; i < 40; ++i) {
    Saved(fmt::format("20261201-1200{:02}", i), std::chrono::minutes(5 + i), {{"user", fmt::format("question {}", i)}});
  }
  m_->chat.session_id = "20261201-120003";
  Submit("/sessions");
  d_->RunPending();
  ASSERT_TRUE(m_->sessions.IsOpen());
  const Menu rows = m_->sessions.Rows(m_->display.s, m_->chat.session_id);
  EXPECT_EQ(rows.title, "Resume a conversation");
  const auto& items = rows.items;
  ASSERT_EQ(items.size(), 30u);
  EXPECT_EQ(items[0].label, "question 0");
  EXPECT_EQ(items[0].value, "20261201-120000");
  EXPECT_EQ(items[0].desc, "1 msgs · old-model · 5m ago");
  EXPECT_EQ(items[29].label, "question 29");
  EXPECT_EQ(rows.cursor, 0u);
  // Only the row with the screen's own session id carries the badge. The cursor still starts on
  // row 0, not on the marked one.
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].badge, i == 3 ? "● current" : "") << i;
  EXPECT_EQ(items[3].badge_style.ForegroundColour(), m_->display.s.success.ForegroundColour());
}

TEST_F(SessionsTest, ResumingTakesTheMessagesAndReprintsTheLastAnswer) {
  Saved(
      "20261201-090000", std::chrono::minutes(90),
      {{"user", "first"}, {"assistant", "an **old** answer\n\n"}, {"user", "again"}, {"assistant", "the *last* one"}});
  // A count other than zero, so that a reset on resuming would show below.
  m_->account.session_tokens = 77;
  Submit("/sessions");
  d_->RunPending();
  // Enter closes the picker and queues the read; the conversation itself changes only when the
  // next RunPending delivers it.
  Key("enter");
  EXPECT_FALSE(m_->sessions.IsOpen());
  EXPECT_TRUE(m_->input.Focused());
  EXPECT_TRUE(fake_.SharedState().loads.empty()) << "read on the update loop";
  d_->RunPending();
  EXPECT_EQ(fake_.SharedState().loads, std::vector<std::string>{"20261201-090000"});
  EXPECT_EQ(m_->chat.session_id, "20261201-090000");
  ASSERT_EQ(m_->chat.history.size(), 4u);
  EXPECT_EQ(m_->notice, "✓ resumed \"first\" · 4 messages");
  ASSERT_EQ(d_->Printed().size(), 1u);
  // Only the last assistant message is printed, rendered and indented. The history keeps all four
  // messages.
  EXPECT_EQ(d_->Printed()[0], "── last answer ──\n  the last one");
  // Only the conversation changes: model, folder and counters stay.
  EXPECT_EQ(m_->chat.model_name, "demo-chat");
  EXPECT_EQ(m_->opt.cwd, kCwd);
  EXPECT_EQ(m_->account.session_tokens, 77);

  // The next answer is saved into the resumed conversation's own file.
  fake_.Answer({"new answer"});
  Submit("go on");
  RunTurn();
  const history::Session& saved = Stored("20261201-090000");
  // Four resumed messages plus the new request and answer. The save also replaces "old-model" and
  // "/elsewhere" with the screen's current model and folder.
  EXPECT_EQ(saved.messages.size(), 6u);
  EXPECT_EQ(saved.model, "demo-chat");
  EXPECT_EQ(saved.cwd, kCwd);
}

// The last answer is reprinted only if there is one: a history with just a request gives the
// notice and no output.
TEST_F(SessionsTest, ResumingWithoutAnswersPrintsNothing) {
  Saved("20261201-090000", std::chrono::minutes(1), {{"user", "unanswered"}});
  Submit("/sessions");
  d_->RunPending();
  Key("enter");
  d_->RunPending();
  EXPECT_EQ(m_->notice, "✓ resumed \"unanswered\" · 1 messages");
  EXPECT_TRUE(d_->Printed().empty());
}

// The picker works on the listing it read on opening, so a row can outlive its conversation. The
// loss shows only when the chosen one is read, and the screen then stays on its own session.
TEST_F(SessionsTest, AConversationGoneSinceTheListingIsSaid) {
  Saved("20261201-090000", std::chrono::minutes(1), {{"user", "soon gone"}});
  Submit("/sessions");
  d_->RunPending();
  fake_.SharedState().listed.clear();  // removed by another program meanwhile
  Key("enter");
  d_->RunPending();
  EXPECT_EQ(m_->notice, "✗ no saved conversation \"20261201-090000\"");
  EXPECT_NE(m_->chat.session_id, "20261201-090000");
}

TEST_F(SessionsTest, TypingFiltersByTitleThenByWhatWasSaid) {
  Saved("20261201-090003", std::chrono::minutes(1), {{"user", "unrelated"}, {"assistant", "nothing here"}});
  // Matches only in its text, in another case and with extra blanks. The third matches by title
  // alone and the first not at all, which covers each way a row can be kept or dropped.
  Saved("20261201-090002", std::chrono::minutes(2),
        {{"user", "plan the cache"}, {"assistant", "first\nWe EVICT   the oldest entries.\nlast"}});
  Saved("20261201-090001", std::chrono::minutes(3), {{"user", "evictions in the title"}});
  Submit("/sessions");
  d_->RunPending();
  d_->Type("Evict");
  ASSERT_TRUE(m_->sessions.IsOpen());
  // Until the text is read, titles alone.
  EXPECT_EQ(m_->sessions.query, "Evict");
  // Runs the filtering that also looks into the messages; until then the query is set but the text
  // matches are still to come.
  d_->RunPending();
  const auto ids = [&] {
    std::vector<std::string> out;
    for (const MenuItem& row : m_->sessions.Rows(m_->display.s, "").items) out.push_back(row.value + "|" + row.detail);
    return out;
  };
  // Hits stay in listing order, so the text match comes before the older title match. The detail
  // is the one matching line with its runs of blanks reduced to one; a title match has none.
  EXPECT_EQ(ids(), (std::vector<std::string>{"20261201-090002|We EVICT the oldest entries.", "20261201-090001|"}));
  EXPECT_NE(m_->View().find("filter: Evict"), std::string::npos);
  EXPECT_NE(m_->View().find("└ We EVICT the oldest entries."), std::string::npos);

  // j, k and q are text once a filter has begun; backspace takes a character back.
  d_->Type("q");
  d_->RunPending();
  EXPECT_TRUE(m_->sessions.IsOpen());
  EXPECT_TRUE(ids().empty());
  EXPECT_NE(m_->View().find("no conversation matches"), std::string::npos);
  Key("backspace");
  d_->RunPending();
  EXPECT_EQ(ids().size(), 2u);
  // The second hit is 20261201-090001, while the second row of the whole listing is
  // 20261201-090002. Resuming the former shows that the cursor counts hits and not listed
  // conversations.
  Key("down");
  Key("enter");
  d_->RunPending();
  EXPECT_EQ(m_->chat.session_id, "20261201-090001");
}

TEST_F(SessionsTest, AFilterForAQueryTypedPastIsDropped) {
  Saved("20261201-090001", std::chrono::minutes(1), {{"user", "alpha"}});
  Saved("20261201-090002", std::chrono::minutes(2), {{"user", "alps"}});
  Submit("/sessions");
  d_->RunPending();
  d_->Type("alp");
  d_->RunPending();
  // Both titles begin with "alp"; the "h" typed next leaves only "alpha".
  ASSERT_EQ(m_->sessions.hits.size(), 2u);
  // Two keys, their filters answered out of order: only the latest counts.
  SessionsFilteredMsg stale{.opening = m_->sessions.opening,
                            .query = "alp",
                            .with_text = true,
                            .hits = std::make_shared<const std::vector<SessionHit>>()};
  d_->Type("h");
  d_->RunPending();
  // Arrives after the answer for "alph". The query no longer matches, so the one hit must survive.
  d_->Send(stale);
  ASSERT_EQ(m_->sessions.hits.size(), 1u);
  // A hit holds an index into the listing rather than a copy of the conversation, so it has
  // meaning only together with the listing it was made from.
  EXPECT_EQ(m_->sessions.listing->conversations[m_->sessions.hits[0].index].id, "20261201-090001");
}

TEST_F(SessionsTest, TheListKeysKeepTheirMeaningWithoutAFilter) {
  for (int i = 0; i < 3; ++i) Saved(fmt::format("20261201-09000{}", i), std::chrono::minutes(i + 1), {{"user", "q"}});
  Submit("/sessions");
  d_->RunPending();
  struct Case {
    const char* key;
    std::size_t cursor;
  };
  // The keys run one after another on the same picker, so each expected cursor builds on the one
  // before. With three rows, tab steps from 2 round to 0 and k steps from 0 back to 2.
  const Case cases[] = {{"j", 1}, {"j", 2}, {"tab", 0}, {"k", 2}, {"up", 1}, {"home", 0}, {"end", 2}, {"pgup", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Key(c.key);
    EXPECT_EQ(m_->sessions.cursor, c.cursor);
  }
  EXPECT_TRUE(m_->sessions.query.empty());
  // With an empty query q closes the picker; once a filter has begun the same key is added to it.
  Key("q");
  EXPECT_FALSE(m_->sessions.IsOpen());
  EXPECT_TRUE(m_->input.Focused());
  // Each key gets a freshly opened picker, and closing it must leave the conversation empty, as
  // nothing was chosen.
  for (const char* close : {"esc", "left", "ctrl+c"}) {
    SCOPED_TRACE(close);
    Submit("/sessions");
    d_->RunPending();
    Key(close);
    EXPECT_FALSE(m_->sessions.IsOpen());
    EXPECT_TRUE(m_->chat.history.empty());
  }
}

TEST_F(SessionsTest, FilesTooLargeToReadAreToldOnce) {
  Saved("20261201-090001", std::chrono::minutes(1), {{"user", "fine"}});
  // Such a file is reported by name next to the listing, so the readable conversation is still
  // offered and the picker stays open.
  fake_.SharedState().too_large = {"20261201-080000.json"};
  Submit("/sessions");
  d_->RunPending();
  EXPECT_EQ(m_->notice, "skipped 1 conversation file over 64 MiB: 20261201-080000.json");
  EXPECT_TRUE(m_->sessions.IsOpen());
  Key("esc");
  // Cleared by hand: otherwise the first notice could still be standing and the check after the
  // second opening would prove nothing.
  m_->notice.clear();
  Submit("/sessions");
  d_->RunPending();
  EXPECT_EQ(m_->notice, "");
}

// Follows one title through its life: refused when empty, held until there is something to save,
// written at once when the conversation exists, kept by later turns and dropped by "/new".
TEST_F(SessionsTest, RenameNamesTheConversationForEverySave) {
  Submit("/rename");
  EXPECT_EQ(m_->notice, "usage: /rename <title>");
  EXPECT_TRUE(fake_.SharedState().writes.empty());

  // Before its first answer: the name waits for the first save.
  Submit("/rename   Cache   design ");
  // Blanks at both ends go and runs inside become one, so "  Cache   design " is kept as "Cache
  // design".
  EXPECT_EQ(m_->notice, "✓ renamed \"Cache design\"");
  EXPECT_TRUE(fake_.SharedState().writes.empty()) << "nothing to save yet";
  fake_.Answer({"answer"});
  Submit("how should the cache work?");
  RunTurn();
  EXPECT_EQ(Stored(m_->chat.session_id).title, "Cache design");

  // Renamed again: written at once, and kept by later answers.
  Submit("/rename Eviction");
  // Now there are messages to save, so the rename queues a write of its own instead of waiting for
  // the next answer.
  d_->RunPending();
  EXPECT_EQ(Stored(m_->chat.session_id).title, "Eviction");
  Submit("and then?");
  RunTurn();
  EXPECT_EQ(Stored(m_->chat.session_id).title, "Eviction");
  // Two turns of two messages each; the rename in between rewrote the session without adding any.
  EXPECT_EQ(Stored(m_->chat.session_id).messages.size(), 4u);

  // A new conversation is named from its first request again (the store
  // derives the title a save leaves empty).
  Submit("/new");
  Submit("something else");
  RunTurn();
  EXPECT_EQ(Stored(m_->chat.session_id).title, "");
}

// A listed title that equals the one derived from the messages counts as no name, so the screen
// holds an empty title for it. One that differs was given by hand and is carried into later saves.
TEST_F(SessionsTest, AResumedNameStaysAndADerivedOneFollowsTheMessages) {
  Saved("20261201-090001", std::chrono::minutes(1), {{"user", "original request"}, {"assistant", "a"}});
  fake_.SharedState().listed.back().title = "Named by hand";
  Saved("20261201-090002", std::chrono::minutes(2), {{"user", "derived"}, {"assistant", "b"}});
  fake_.Answer({"more"});
  // Both rounds use the same screen, so the second also shows that the name taken in the first is
  // not passed on to the next conversation.
  for (const auto& [down, id, title] :
       {std::tuple{0, "20261201-090001", "Named by hand"}, std::tuple{1, "20261201-090002", ""}}) {
    SCOPED_TRACE(id);
    Submit("/sessions");
    d_->RunPending();
    for (int i = 0; i < down; ++i) Key("down");
    Key("enter");
    d_->RunPending();
    EXPECT_EQ(m_->chat.title, title);
    Submit("go on");
    RunTurn();
    EXPECT_EQ(Stored(id).title, title);  // the store derives an empty one from the messages
  }
}

TEST_F(SessionsTest, NewStartsAFreshConversationAndLeavesTheOldFile) {
  fake_.Answer({"answer"});
  Submit("hello");
  RunTurn();
  const std::string old_id = m_->chat.session_id;
  ASSERT_EQ(Stored(old_id).messages.size(), 2u);
  // Taken after the first answer was saved, so that any write caused by the commands below would
  // raise the count.
  const size_t writes = fake_.SharedState().writes.size();
  m_->account.session_tokens = 12;

  // The rule follows the width within bounds: 46 at 50 columns, no more than 60 at 200, and still
  // 10 at 12. The last line also shows that words after the command are ignored.
  struct {
    int width;
    int rule;
    const char* line;
  } cases[] = {{50, 46, "/new"}, {200, 60, "/clear"}, {12, 10, "/new now"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    d_->Resize(c.width, 24);
    const size_t printed = d_->Printed().size();
    // Compared in each round, as the second and third start from a conversation that is already
    // empty and must still get a new id.
    const std::string before = m_->chat.session_id;
    Submit(c.line);
    EXPECT_TRUE(m_->chat.history.empty());
    EXPECT_NE(m_->chat.session_id, before);
    EXPECT_EQ(m_->account.session_tokens, 0);
    EXPECT_EQ(m_->notice, "✓ new conversation");
    ASSERT_EQ(d_->Printed().size(), printed + 1);
    std::string rule;
    // Built piece by piece because the line character takes several bytes in UTF-8, which the fill
    // constructor of std::string cannot repeat.
    for (int i = 0; i < c.rule; ++i) rule += "─";
    EXPECT_EQ(d_->Printed().back(), "\n" + rule);
  }
  EXPECT_EQ(fake_.SharedState().writes.size(), writes) << "the old conversation is not written again";
  EXPECT_EQ(Stored(old_id).messages.size(), 2u);
  EXPECT_EQ(m_->chat.model_name, "demo-chat");
}

}  // namespace
}  // namespace dovrel::repl::testing
