// Rewinding the conversation on the fakes: the picker of requests, esc esc
// on the screen's own clock, the chosen request in the input, and what the
// next request carries and where the conversation is saved then.
#include "repl/rewind.hpp"

#include <gtest/gtest.h>

#include "changes/journal.hpp"
#include "prompt/attachment.hpp"
#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;

/// A screen (on the fakes, or in a throw-away home) whose conversation is
/// made of requests each answered "answer to <request>".
template <class Base>
class Rewinding : public Base {
 protected:
  /// Sends each of `requests` in turn, the fake clock `gap` later for each.
  void Converse(const std::vector<std::string>& requests, std::chrono::steady_clock::duration gap = minutes(2)) {
    for (const std::string& r : requests) {
      // The reply is set up before the request is sent, so that it is ready when the turn asks for
      // it. The base class depends on the template parameter, which is why its members need
      // "this->" here.
      this->fake_.Answer({"answer to " + r});
      this->Submit(r);
      this->RunTurn();
      Tick(gap);
    }
  }
  // Only the fake clock moves, so ages of hours and the half-second esc window are tested without
  // sleeping.
  void Tick(std::chrono::steady_clock::duration d) { this->fake_.SharedState().now += d; }
  /// The texts of the messages of the newest request the service got, the system prompt left out.
  std::vector<std::string> LastSent() const {
    std::vector<std::string> out;
    const auto requests = this->fake_.Requests();
    if (requests.empty()) return out;
    // Index 0 holds the system prompt. After Converse({"one", "two"}) the result is "one", "answer
    // to one", "two": the newest answer is not in it, since it came after the request was sent.
    for (size_t i = 1; i < requests.back().size(); ++i) out.push_back(requests.back()[i].content);
    return out;
  }
  /// Opens the picker and chooses the row `down` below the newest request.
  void ChooseRow(int down) {
    this->Submit("/rewind");
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after
    // the call still run.
    ASSERT_TRUE(this->m_->menus.IsOpen());
    for (int i = 0; i < down; ++i) this->Key("down");
    this->Key("enter");
  }
  // The session is returned by value, so a test can keep it as a snapshot and compare it with what
  // is stored later.
  history::Session Stored(const std::string& id) { return this->fake_.SharedState().saved[id]; }
};

using RewindTest = Rewinding<ScreenTest>;
/// The undo journal follows the rewound conversation.
using RewindJournalTest = Rewinding<HomeScreenTest>;

TEST_F(RewindTest, NoRequestsYetSaysSoAndOpensNothing) {
  Submit("/rewind");
  EXPECT_FALSE(m_->menus.IsOpen());
  EXPECT_EQ(Plain(m_->notice), "no requests to rewind to yet");
  EXPECT_TRUE(m_->input.Focused());
}

TEST_F(RewindTest, PickerListsTheRequestsNewestFirstWithFirstLinesAndAges) {
  fake_.Answer({"ok"});
  Submit("first question");
  RunTurn();
  Tick(std::chrono::hours(2));
  d_->Type("second\x0a");  // ctrl+j: a line break inside the request
  d_->Type("more of the second");
  Key("enter");
  RunTurn();
  Tick(minutes(5) + std::chrono::seconds(30));
  Submit("third");
  RunTurn();
  Tick(std::chrono::seconds(20));

  Submit("/rewind");
  ASSERT_TRUE(m_->menus.IsOpen());
  const Menu& picker = *m_->menus.open;
  EXPECT_EQ(picker.title, "Rewind to a request");
  EXPECT_EQ(picker.cursor, 0U) << "the newest first under the cursor";
  // Ages add up from the ticks and are rounded down: 20 seconds is "just now", 5m50s is "5m ago",
  // 2h5m50s is "2h ago". The value is the request's index in the history, where an answer follows
  // each request, hence 4, 2 and 0. The label of the two-line request is its first line alone.
  struct {
    std::string label, desc, value;
  } want[] = {
      {"third", "just now", "4"},
      {"second", "5m ago", "2"},
      {"first question", "2h ago", "0"},
  };
  // The loop indexes the expected rows by the picker's count, so a longer picker must stop the
  // test here.
  ASSERT_EQ(picker.items.size(), std::size(want));
  for (size_t i = 0; i < picker.items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(picker.items[i].label, want[i].label);
    EXPECT_EQ(picker.items[i].desc, want[i].desc);
    EXPECT_EQ(picker.items[i].value, want[i].value);
  }
  const std::string view = Plain(d_->View());
  EXPECT_NE(view.find("Rewind to a request"), std::string::npos) << view;
  EXPECT_NE(view.find("❯ third"), std::string::npos) << view;
  EXPECT_NE(view.find("esc back"), std::string::npos) << "the one look of every menu";
}

TEST_F(RewindTest, EscTwiceWithinHalfASecondOnAnEmptyIdleInputOpensThePicker) {
  Converse({"only request"});
  // The window is open at its end: 499 ms still makes a pair, 500 ms no longer does. The last two
  // cases keep the gap short, so only the other key or the typed text can be what prevents the
  // picker.
  struct {
    std::string name;
    milliseconds gap;
    std::string between;  // a key pressed between the two
    std::string typed;    // in the input before the presses
    bool opens;
  } cases[] = {
      {"at once", milliseconds(0), "", "", true},
      {"just inside", milliseconds(499), "", "", true},
      {"at the window's end", milliseconds(500), "", "", false},
      {"slowly", milliseconds(900), "", "", false},
      {"another key between", milliseconds(100), "left", "", false},
      {"text in the input", milliseconds(100), "", "draft", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one screen. A picker opened by the case before is dropped directly, without
    // a key, because an esc sent to close it would go through the very logic under test.
    m_->menus.open.reset();
    m_->input.Reset();
    m_->input.Focus();
    Tick(std::chrono::seconds(5));  // no earlier esc counts
    if (!c.typed.empty()) d_->Type(c.typed);
    // Taken after the typing, so that for the "draft" case the comparison shows the draft
    // surviving both presses.
    const std::string before = m_->input.Value();
    Key("esc");
    EXPECT_FALSE(m_->menus.IsOpen()) << "a single esc opens nothing";
    Tick(c.gap);
    if (!c.between.empty()) Key(c.between);
    Key("esc");
    EXPECT_EQ(m_->menus.IsOpen(), c.opens);
    EXPECT_EQ(m_->input.Value(), before) << "esc leaves the input as it is";
  }
}

TEST_F(RewindTest, EscWhileAnAnswerStreamsStopsItAndOpensNothing) {
  Converse({"earlier"});
  fake_.Answer({"partial"});
  Submit("now");  // streaming until its pieces are delivered
  ASSERT_TRUE(m_->turn.streaming);
  // The clock stands still between the two presses, so on an idle screen they would count as a
  // pair.
  Key("esc");
  Key("esc");
  EXPECT_FALSE(m_->menus.IsOpen());
  RunTurn();
}

TEST_F(RewindTest, ThreeQuickEscsOpenOnceAndTheThirdClosesThePicker) {
  Converse({"only request"});
  // The clock is never moved in this test, so all four presses fall into one window. Time
  // therefore can't explain why the fourth opens nothing: the third was used up by closing the
  // picker.
  Key("esc");
  Key("esc");
  ASSERT_TRUE(m_->menus.IsOpen());
  Key("esc");
  EXPECT_FALSE(m_->menus.IsOpen());
  Key("esc");
  EXPECT_FALSE(m_->menus.IsOpen()) << "the esc that closed the picker starts no new pair";
}

TEST_F(RewindTest, EscInThePickerChangesNothing) {
  Converse({"one", "two"});
  const std::string id = m_->chat.session_id;
  Submit("/rewind");
  Key("down");
  Key("esc");
  EXPECT_FALSE(m_->menus.IsOpen());
  EXPECT_EQ(m_->input.Value(), "");
  EXPECT_TRUE(m_->input.Focused());
  EXPECT_EQ(Plain(d_->View()).find("rewound"), std::string::npos);
  // A further turn shows that no rewind is left waiting: the session id is the same and the
  // request carries all four earlier messages, although the cursor had moved to the older row.
  fake_.Answer({"three's answer"});
  Submit("three");
  RunTurn();
  EXPECT_EQ(m_->chat.session_id, id);
  EXPECT_EQ(LastSent(), (std::vector<std::string>{"one", "answer to one", "two", "answer to two", "three"}));
}

TEST_F(RewindTest, ChoosingPutsTheRequestIntoTheInputWithoutSendingIt) {
  Converse({"one", "two", "three"});
  const size_t sent = fake_.Requests().size();
  const auto history = m_->chat.history;
  // Rows run from the newest down, so row 1 of "three", "two", "one" is the second request.
  ChooseRow(1);
  EXPECT_FALSE(m_->menus.IsOpen());
  EXPECT_EQ(m_->input.Value(), "two");
  EXPECT_TRUE(m_->input.Focused());
  EXPECT_EQ(fake_.Requests().size(), sent) << "nothing is sent by choosing";
  EXPECT_EQ(m_->chat.history.size(), history.size()) << "the conversation stays until a request goes";
  // The terminal is widened so that the whole hint fits on its line. Six messages are in the
  // history and "two" sits at index 2, which leaves 6 - 2 = 4 to be dropped.
  d_->Resize(160, 24);
  const std::string view = Plain(d_->View());
  EXPECT_NE(view.find("↶ rewound to request 2 of 3 · ctrl+c cancels · sending starts a new conversation without "
                      "the 4 messages from there"),
            std::string::npos)
      << view;
  d_->Resize(40, 24);
  EXPECT_NE(Plain(d_->View()).find("↶ rewound to request 2 of 3 · ctrl+c"), std::string::npos)
      << "a narrow terminal keeps the way out";
}

TEST_F(RewindTest, TheSentRequestAndEveryLaterOneCarryOnlyTheEarlierMessages) {
  Converse({"one", "two", "three"});
  ChooseRow(1);
  // The typed words land behind the restored text, so the request becomes "two differently".
  d_->Type(" differently");
  fake_.Answer({"new answer"});
  Key("enter");
  RunTurn();
  EXPECT_EQ(LastSent(), (std::vector<std::string>{"one", "answer to one", "two differently"}));
  fake_.Answer({"next answer"});
  // A second turn is needed to show that the old "two" and "three" are gone from the history
  // itself and were not just left out of one request.
  Submit("and then");
  RunTurn();
  EXPECT_EQ(LastSent(),
            (std::vector<std::string>{"one", "answer to one", "two differently", "new answer", "and then"}));
  EXPECT_EQ(Plain(d_->View()).find("rewound to request"), std::string::npos) << "the rewind is spent";
}

TEST_F(RewindTest, TheRewoundConversationIsSavedUnderANewIdAndTheOriginalIsNotWrittenAgain) {
  Converse({"one", "two"});
  const std::string original = m_->chat.session_id;
  // The title makes the two conversations distinguishable: the original has to keep it and the new
  // one has to start without any. The rename is run to its end before the snapshot and the write
  // count are taken, so its own write isn't counted among the later ones.
  Submit("/rename Kept as it was");
  d_->RunPending();
  const history::Session before = Stored(original);
  const size_t writes = fake_.SharedState().writes.size();
  ChooseRow(0);
  fake_.Answer({"other answer"});
  Key("enter");
  RunTurn();
  const std::string fork = m_->chat.session_id;
  EXPECT_NE(fork, original);
  EXPECT_EQ(m_->chat.title, "") << "a new conversation is named from its first request";
  const auto& all = fake_.SharedState().writes;
  ASSERT_GT(all.size(), writes);
  // The saved sessions alone would not reveal an original rewritten with identical content, so
  // every write made since the rewind is checked for its id.
  for (size_t i = writes; i < all.size(); ++i) EXPECT_EQ(all[i].id, fork) << "a write went to " << all[i].id;
  const history::Session after = Stored(original);
  EXPECT_EQ(after.title, before.title);
  ASSERT_EQ(after.messages.size(), 4U);
  EXPECT_EQ(after.messages[2].content, "two");
  const history::Session saved = Stored(fork);
  // Both conversations hold four messages and agree up to "two" at index 2. Only the answer at
  // index 3 differs, so sending a request unchanged still makes a new conversation.
  ASSERT_EQ(saved.messages.size(), 4U);
  EXPECT_EQ(saved.messages[2].content, "two");
  EXPECT_EQ(saved.messages[3].content, "other answer");
  EXPECT_EQ(saved.title, "");
  EXPECT_NE(Plain(m_->notice).find("the original stays in /sessions"), std::string::npos) << m_->notice;
}

TEST_F(RewindTest, RewindingAgainForksAgainAndLeavesTheFirstRewoundOneAlone) {
  Converse({"one", "two"});
  const std::string original = m_->chat.session_id;
  ChooseRow(0);
  fake_.Answer({"second try"});
  Key("enter");
  RunTurn();
  const std::string first_fork = m_->chat.session_id;
  const history::Session kept = Stored(first_fork);
  // The rewound conversation again holds "one" and "two", so row 1 is its first request. Nothing
  // comes before that one, which is why the request sent next carries a single message.
  ChooseRow(1);  // "one", in the rewound conversation
  EXPECT_EQ(m_->input.Value(), "one");
  fake_.Answer({"third try"});
  Key("enter");
  RunTurn();
  EXPECT_NE(m_->chat.session_id, first_fork);
  EXPECT_NE(m_->chat.session_id, original);
  EXPECT_EQ(LastSent(), (std::vector<std::string>{"one"}));
  EXPECT_EQ(Stored(first_fork).messages.size(), kept.messages.size());
}

TEST_F(RewindTest, CtrlCCancelsAWaitingRewind) {
  Converse({"one", "two"});
  const std::string id = m_->chat.session_id;
  ChooseRow(1);
  Key("ctrl+c");
  EXPECT_EQ(m_->input.Value(), "");
  EXPECT_EQ(Plain(m_->notice), "rewind cancelled: the conversation goes on as it was");
  EXPECT_EQ(Plain(d_->View()).find("rewound to request"), std::string::npos);
  fake_.Answer({"ok"});
  Submit("three");
  RunTurn();
  EXPECT_EQ(m_->chat.session_id, id);
  // Four messages from the two finished turns plus "three" make five, so the cancelled rewind cut
  // nothing off. The unchanged id shows that no new conversation was started either.
  EXPECT_EQ(LastSent().size(), 5U);
}

TEST_F(RewindTest, ARewindIsDroppedWhenTheConversationChangedBeforeTheRequest) {
  Converse({"one", "two"});
  ChooseRow(0);
  Key("f2");  // the main menu's "New chat", the chosen request still in the input
  Key("down");
  Key("enter");
  ASSERT_EQ(m_->input.Value(), "two");
  EXPECT_EQ(Plain(d_->View()).find("rewound to request"), std::string::npos);
  // The id is read after "New chat" and before sending. If the rewind were still waiting, the
  // request would move on to yet another id.
  const std::string fresh = m_->chat.session_id;
  fake_.Answer({"ok"});
  Key("enter");
  RunTurn();
  EXPECT_EQ(m_->chat.session_id, fresh);
  EXPECT_EQ(LastSent(), (std::vector<std::string>{"two"}));
}

TEST_F(RewindTest, AChoiceAfterTheConversationChangedUnderThePickerDoesNothing) {
  Converse({"one", "two"});
  Submit("/rewind");
  // The picker's rows were built from a history of four messages. A fifth slipped in behind its
  // back makes the choice stale, and it must then leave the input empty instead of filling in a
  // request.
  m_->chat.history.push_back({"user", "arrived meanwhile"});
  Key("enter");
  EXPECT_EQ(m_->input.Value(), "");
  EXPECT_EQ(Plain(m_->notice), "the conversation changed meanwhile: /rewind again");
}

TEST_F(RewindTest, APastedTextComesBackAsAChipAndTravelsWhole) {
  std::string log;
  for (int i = 1; i <= 40; ++i) log += "log line " + std::to_string(i) + "\n";
  fake_.Answer({"seen"});
  d_->Type("look at ");
  // The log is sent as a paste and not typed, since the input turns a long paste into a chip with
  // a short label. The words typed around it show that the chip keeps its place in the text.
  d_->Send(runtime::PasteMsg{log});
  d_->Type(" please");
  Key("enter");
  RunTurn();
  // As if read from a file in a later run: the input has no chip of it.
  const auto history = m_->chat.history;
  Restart();
  m_->chat.history = history;
  ChooseRow(0);
  const auto chips = m_->input.Chips();
  ASSERT_EQ(chips.size(), 1U) << m_->input.Value();
  EXPECT_EQ(chips[0].text, log);
  EXPECT_EQ(m_->input.Value(), "look at " + chips[0].Label() + " please");
  fake_.Answer({"seen again"});
  Key("enter");
  RunTurn();
  ASSERT_EQ(LastSent().size(), 1U);
  // The message keeps the label where the chip stood and has the full text in a block at its end.
  // The chip therefore had to be rebuilt from the history with the right name and content, or the
  // resent message would differ.
  EXPECT_EQ(LastSent()[0], "look at " + chips[0].Label() + " please" + prompt::AttachmentBlock(chips[0].Name(), log));
}

TEST_F(RewindTest, AResumedConversationsRequestsAreAsOldAsItsLastSave) {
  const std::vector<api::Message> messages = {
      {"user", "old one"}, {"assistant", "a"}, {"user", "old two"}, {"assistant", "b"}};
  // The stored messages carry no times of their own, so both old requests get the age of the
  // session's last save: 75 hours is three days and three hours, shown as "3d ago".
  fake_.SharedState().listed.push_back({.id = "20261201-120000",
                                        .title = "old one",
                                        .model = "demo-chat",
                                        .cwd = "/p",
                                        .updated = client::testing::In(-std::chrono::hours(75)),
                                        .messages = messages});
  Submit("/sessions");
  // Two rounds of pending commands are needed, one to fill the list of sessions and one to load
  // the session chosen with enter.
  d_->RunPending();
  Key("enter");
  d_->RunPending();
  ASSERT_EQ(m_->chat.session_id, "20261201-120000");
  fake_.Answer({"c"});
  Submit("new one");
  RunTurn();
  Submit("/rewind");
  ASSERT_TRUE(m_->menus.IsOpen());
  const auto& rows = m_->menus.open->items;
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0].desc, "just now");
  EXPECT_EQ(rows[1].label, "old two");
  EXPECT_EQ(rows[1].desc, "3d ago");
  EXPECT_EQ(rows[2].desc, "3d ago");
}

TEST_F(RewindJournalTest, TheRewoundConversationCanUndoWhatTheOriginalApplied) {
  fake_.Answer({"a"});
  Submit("one");
  RunTurn();
  const std::string original = m_->chat.session_id;
  const std::string journals = Home() + "/.dovrel";
  const changes::JournalEntry entry{
      .root = Cwd(), .files = {{.path = "notes.md", .before = std::nullopt, .after = std::nullopt}}, .made_dirs = {}};
  // The journal is written straight to the original's file, with no /apply involved. Its entry
  // needs no file contents, because the test only checks that it is carried over.
  ASSERT_TRUE(changes::WriteJournal(changes::JournalPath(journals, original), {entry}));
  ChooseRow(0);
  fake_.Answer({"b"});
  Key("enter");
  RunTurn();
  d_->RunPending();
  // Were the id still the original's, the path below would lead to the journal written above and
  // the test would pass without anything having been carried over.
  ASSERT_NE(m_->chat.session_id, original);
  auto carried = changes::ReadJournal(changes::JournalPath(journals, m_->chat.session_id));
  ASSERT_TRUE(carried);
  ASSERT_EQ(carried->size(), 1U);
  EXPECT_EQ((*carried)[0].files[0].path, "notes.md");
  EXPECT_EQ((*carried)[0].root, Cwd());
}

TEST_F(RewindJournalTest, AJournalTheNewConversationHasAlreadyIsNotWrittenOver) {
  fake_.Answer({"a"});
  Submit("one");
  RunTurn();
  const std::string journals = Home() + "/.dovrel";
  // The entries differ in their path alone, so the path tells which journal survived.
  const auto entry = [&](std::string path) {
    return changes::JournalEntry{.root = Cwd(),
                                 .files = {{.path = std::move(path), .before = std::nullopt, .after = std::nullopt}},
                                 .made_dirs = {}};
  };
  ASSERT_TRUE(changes::WriteJournal(changes::JournalPath(journals, m_->chat.session_id), {entry("old.md")}));
  ChooseRow(0);
  fake_.Answer({"b"});
  // The turn is not run yet. The second journal is written first, so a carry-over among the
  // pending commands meets a file that already exists and has to leave "new.md" in it.
  Key("enter");
  // The new conversation's own apply got there first.
  ASSERT_TRUE(changes::WriteJournal(changes::JournalPath(journals, m_->chat.session_id), {entry("new.md")}));
  RunTurn();
  d_->RunPending();
  auto kept = changes::ReadJournal(changes::JournalPath(journals, m_->chat.session_id));
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->size(), 1U);
  EXPECT_EQ((*kept)[0].files[0].path, "new.md");
}

TEST_F(RewindJournalTest, NoJournalIsMadeWhenTheOriginalHadNone) {
  fake_.Answer({"a"});
  Submit("one");
  RunTurn();
  ChooseRow(0);
  fake_.Answer({"b"});
  Key("enter");
  RunTurn();
  d_->RunPending();
  // The check is for the file itself, so even an empty journal for the new conversation would fail
  // it.
  EXPECT_FALSE(std::filesystem::exists(changes::JournalPath(Home() + "/.dovrel", m_->chat.session_id)));
}

}  // namespace
}  // namespace dovrel::repl::testing
