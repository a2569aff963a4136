// The command palette: entries for a partial command or an "@" word, its
// keys, taking an entry, and its drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "platform/files.hpp"
#include "repl/chat_fixture.hpp"
#include "repl/commands.hpp"

namespace dovrel::repl::testing {
namespace {

class PaletteTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Walked({"docs/notes.md", "docs/Other.txt", "src/app.txt", "README.md"});
  }
  /// Adds `paths` to the project folder's listing, in the walk's order.
  void Walked(const std::vector<std::string>& paths) {
    auto& files = fake_.SharedState().files;
    files.insert(files.end(), paths.begin(), paths.end());
    std::sort(files.begin(), files.end());
  }
  /// Pastes `value` into an emptied input, and lets a listing of the
  /// project folder it starts come back.
  void Input(const std::string& value) {
    m_->input.Reset();
    m_->palette.pos = 0;
    d_->Send(runtime::PasteMsg{value});
    d_->RunPending();
  }
  std::vector<std::string> Inserts() {
    std::vector<std::string> out;
    for (const auto& e : m_->palette.Suggestions(m_->input.Value())) out.push_back(e.insert);
    return out;
  }
};

TEST_F(PaletteTest, CommandModeListsPrefixMatchesInTableOrder) {
  Input("/c");
  const auto entries = m_->palette.Suggestions(m_->input.Value());
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(Inserts(), (std::vector<std::string>{"/compact", "/copy", "/cd", "/clear"}));
  EXPECT_EQ(entries[0].label, "/compact");
  EXPECT_EQ(entries[0].desc, "summarize the chat to save credits");

  Input("/");
  EXPECT_EQ(m_->palette.Suggestions(m_->input.Value()).size(), Commands().size());
  Input("/u");
  EXPECT_EQ(Inserts(), (std::vector<std::string>{"/usage", "/upgrade", "/undo"}));
  for (const char* none : {"/xyz", "/Help", "/model ", "/he\nlp", "he"}) {
    SCOPED_TRACE(none);
    Input(none);
    EXPECT_TRUE(m_->palette.Suggestions(m_->input.Value()).empty());
  }
}

TEST_F(PaletteTest, FileModeMatchesTheLastWordInAnyCase) {
  Input("explain @DOCS/No");
  EXPECT_EQ(Inserts(), (std::vector<std::string>{"@docs/notes.md"}));
  Input("explain @");
  EXPECT_EQ(Inserts(), (std::vector<std::string>{"@README.md", "@docs/Other.txt", "@docs/notes.md", "@src/app.txt"}));
  // A line break ends command mode; the "@" word after it completes files.
  Input("/he\n@app");
  EXPECT_EQ(Inserts(), (std::vector<std::string>{"@src/app.txt"}));
  Input("mail me@host");
  EXPECT_TRUE(m_->palette.Suggestions(m_->input.Value()).empty());
}

TEST_F(PaletteTest, FileModeStopsAtFiftyEntries) {
  for (int i = 0; i < 60; ++i) Walked({fmt::format("many/f{:02}.txt", i)});
  Input("@");
  const auto entries = m_->palette.Suggestions(m_->input.Value());
  ASSERT_EQ(entries.size(), 50u);
  EXPECT_EQ(entries[0].insert, "@README.md");
  EXPECT_EQ(entries[3].insert, "@many/f00.txt");
  EXPECT_EQ(entries[49].insert, "@many/f46.txt");
}

// The palette a view shows is the one the last update computed: it follows
// every kind of message (a key, a paste, the file listing, a menu, a turn).
TEST_F(PaletteTest, TheViewShowsThePaletteOfTheLastUpdate) {
  const auto shows = [this](std::string_view entry) { return d_->View().find(entry) != std::string::npos; };
  d_->Type("/he");
  EXPECT_TRUE(shows("/help")) << d_->View();
  Key("backspace");
  Key("backspace");
  d_->Type("co");
  EXPECT_FALSE(shows("/help"));
  EXPECT_TRUE(shows("/copy"));
  Key("f2");
  EXPECT_FALSE(shows("/copy")) << "the menu takes the palette's place";
  Key("esc");
  EXPECT_TRUE(shows("/copy"));

  m_->input.Reset();
  d_->Send(runtime::PasteMsg{"explain @notes"});
  EXPECT_FALSE(shows("@docs/notes.md")) << "no file list yet";
  d_->RunPending();  // the listing arrives
  EXPECT_TRUE(shows("@docs/notes.md"));

  fake_.Answer({"answer"});
  Key("esc");  // empties the input
  d_->Send(runtime::PasteMsg{"/c"});
  EXPECT_TRUE(shows("/copy"));
  Key("esc");
  Submit("ask");
  EXPECT_TRUE(m_->turn.streaming);
  d_->Send(runtime::PasteMsg{"/c"});
  EXPECT_FALSE(shows("/copy")) << "no palette while an answer streams";
}

TEST_F(PaletteTest, TabTakesTheEntryKeepingEarlierText) {
  Input("please explain @DOCS/No");
  Key("tab");
  EXPECT_EQ(m_->input.Value(), "please explain @docs/notes.md ");
  EXPECT_EQ(m_->input.Cursor(), m_->input.Value().size());
  EXPECT_TRUE(m_->palette.Suggestions(m_->input.Value()).empty());

  Input("/model");
  Key("tab");
  EXPECT_EQ(m_->input.Value(), "/model ");
  EXPECT_TRUE(m_->palette.Suggestions(m_->input.Value()).empty());
}

TEST_F(PaletteTest, ArrowsWrapAndTypingResetsTheCursor) {
  Input("/c");
  Key("up");
  EXPECT_EQ(m_->palette.pos, 3);
  Key("down");
  EXPECT_EQ(m_->palette.pos, 0);
  Key("down");
  Key("down");
  EXPECT_EQ(m_->palette.pos, 2);
  d_->Type("l");
  EXPECT_EQ(m_->input.Value(), "/cl");
  EXPECT_EQ(m_->palette.pos, 0);
  Key("esc");
  EXPECT_EQ(m_->input.Value(), "");
}

TEST_F(PaletteTest, EnterRunsTheHighlightedCommandWithoutArgument) {
  Input("/");
  Key("enter");
  ASSERT_TRUE(m_->menus.open.has_value());
  EXPECT_EQ(m_->menus.open->title, "Dovrel · main menu");
  EXPECT_EQ(m_->typing.history.entries.back(), "/menu");

  Key("esc");
  m_->opt.models = {{"demo-chat", "Fast chat", 128000, 1, "free", true, true}};
  Input("/mo");
  Key("enter");
  ASSERT_TRUE(m_->menus.open.has_value());
  EXPECT_EQ(m_->menus.open->title, "Choose a model");

  Key("esc");
  Input("/xyz");
  Key("enter");
  EXPECT_EQ(m_->notice, "unknown command /xyz · type / to see all");
}

TEST_F(PaletteTest, EnterOnAFileEntryOnlyTakesIt) {
  Input("see @app");
  Key("enter");
  EXPECT_EQ(m_->input.Value(), "see @src/app.txt ");
  EXPECT_FALSE(m_->turn.streaming);
}

TEST_F(PaletteTest, ViewShowsAWindowOfEightWithTheRestCounted) {
  for (int i = 0; i < 12; ++i) Walked({fmt::format("many/f{:02}", i)});
  Input("@many/");
  const auto entries = m_->palette.Suggestions(m_->input.Value());
  ASSERT_EQ(entries.size(), 12u);
  m_->palette.pos = 10;
  EXPECT_EQ(m_->palette.View(entries, m_->display.s),
            "  @many/f03  \n  @many/f04  \n  @many/f05  \n  @many/f06  \n  @many/f07  \n  @many/f08  \n"
            "  @many/f09  \n❯ @many/f10  \n  … 1 more\n  tab complete  ·  ↑↓ choose");

  Input("/c");
  EXPECT_EQ(m_->palette.View(m_->palette.Suggestions(m_->input.Value()), m_->display.s),
            "❯ /compact  summarize the chat to save credits\n"
            "  /copy     copy the last answer\n"
            "  /cd       change the project folder\n"
            "  /clear    same as /new\n"
            "  tab complete  ·  ↑↓ choose");
}

// Drawing moves nothing: the cursor is brought back onto the entries by the
// update that shrank them (a paste does not reset it as typing does).
TEST_F(PaletteTest, TheUpdateThatShrinksTheEntriesKeepsTheCursorOnOne) {
  Input("/c");
  Key("up");
  ASSERT_EQ(m_->palette.pos, 3);
  d_->Send(runtime::PasteMsg{"o"});
  EXPECT_EQ(Inserts(), (std::vector<std::string>{"/compact", "/copy"}));
  EXPECT_EQ(m_->palette.pos, 1);
  const std::string view = std::as_const(*m_).View();
  EXPECT_NE(view.find("❯ /copy"), std::string::npos) << view;
  EXPECT_EQ(std::as_const(*m_).View(), view);
}

TEST_F(PaletteTest, OnlyAnAtWordListsTheFolderAndOneListingRunsAtATime) {
  for (const char* value : {"plain words", "/c@", "mail me@host", "@x done"}) {
    SCOPED_TRACE(value);
    Input(value);
    EXPECT_FALSE(m_->palette.files.has_value());
  }
  m_->input.Reset();
  d_->Type("@doc");
  EXPECT_EQ(d_->PendingCount(), 1u) << "later keys wait for the listing the first started";
  EXPECT_TRUE(Inserts().empty()) << "no entries before the list arrives";
  d_->RunPending();
  EXPECT_EQ(Inserts(), (std::vector<std::string>{"@docs/Other.txt", "@docs/notes.md"}));
}

// A listing that comes back after /cd is of the old folder: dropped, and the
// "@" word lists the new one.
TEST_F(PaletteTest, AListingOfAFolderLeftMeanwhileIsDropped) {
  m_->input.SetValue("@");
  d_->Send(FilesMsg{"/elsewhere", {"old.txt"}});
  EXPECT_FALSE(m_->palette.files.has_value());
  ASSERT_EQ(d_->PendingCount(), 1u) << "the current folder is listed instead";
  d_->RunPending();
  EXPECT_EQ(Inserts().size(), 4u);
  EXPECT_EQ(fake_.SharedState().listings, std::vector<std::string>{opt_.cwd});
}

// The project folder is walked once the screen has drawn its first frame;
// the first "@" takes that walk while the folder still lists the same, else
// walks it anew.
TEST_F(PaletteTest, TheFirstAtTakesTheWalkAheadWhileTheFolderListsTheSame) {
  auto& state = fake_.SharedState();
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed" : "unchanged");
    Restart();
    state.walks_ahead.clear();
    state.listings.clear();
    state.checks = 0;
    EXPECT_EQ(d_->PendingCount(), 0u) << "nothing walked before the first frame";
    d_->Advance(kWalkAheadAfter);
    d_->RunPending();
    EXPECT_EQ(state.walks_ahead, std::vector<std::string>{opt_.cwd});
    if (changed) Walked({"docs/new.md"});
    d_->Type("@");
    EXPECT_EQ(d_->PendingCount(), 1u) << "checked off the loop";
    d_->RunPending();
    EXPECT_EQ(state.checks, 1);
    EXPECT_EQ(state.listings, changed ? std::vector<std::string>{opt_.cwd} : std::vector<std::string>{});
    EXPECT_EQ(m_->palette.files, state.files);
    EXPECT_EQ(Inserts().size(), state.files.size());
  }
}

TEST_F(PaletteTest, AnAtWhileTheWalkAheadRunsWaitsForIt) {
  auto& state = fake_.SharedState();
  d_->Advance(kWalkAheadAfter);
  ASSERT_EQ(d_->PendingCount(), 1u) << "the walk ahead, running";
  d_->Type("@doc");
  EXPECT_EQ(d_->PendingCount(), 1u) << "no second walk";
  EXPECT_TRUE(Inserts().empty());
  d_->RunPending();
  EXPECT_EQ(Inserts(), (std::vector<std::string>{"@docs/Other.txt", "@docs/notes.md"}));
  EXPECT_EQ(state.walks_ahead.size(), 1u);
  EXPECT_EQ(state.checks, 1) << "what changed while it ran is looked for too";
  EXPECT_TRUE(state.listings.empty());
}

TEST_F(PaletteTest, AnAtBeforeTheWalkAheadListsAtOnceAndNoWalkFollows) {
  auto& state = fake_.SharedState();
  d_->Type("@");
  d_->RunPending();
  d_->Advance(kWalkAheadAfter);
  EXPECT_EQ(d_->PendingCount(), 0u);
  EXPECT_TRUE(state.walks_ahead.empty());
  EXPECT_EQ(state.listings, std::vector<std::string>{opt_.cwd});
  EXPECT_EQ(Inserts().size(), 4u);
}

// A walk ahead that met a folder changed just before is not used: it is
// tried once more when that has settled, and else "@" walks as it would.
TEST_F(PaletteTest, AWalkAheadOfAFolderJustChangedIsTriedOnceMore) {
  auto& state = fake_.SharedState();
  for (const bool settles : {true, false}) {
    SCOPED_TRACE(settles ? "settles" : "keeps changing");
    Restart();
    state.walks_ahead.clear();
    state.listings.clear();
    state.checks = 0;
    state.settled = false;
    d_->Advance(kWalkAheadAfter);
    d_->RunPending();
    state.settled = settles;
    for (int i = 0; i < 3; ++i) {
      d_->Advance(platform::kStampFresh);
      d_->RunPending();
    }
    EXPECT_EQ(state.walks_ahead.size(), 2u);
    d_->Type("@");
    d_->RunPending();
    EXPECT_EQ(state.checks, settles ? 1 : 0);
    EXPECT_EQ(state.listings, settles ? std::vector<std::string>{} : std::vector<std::string>{opt_.cwd});
    EXPECT_EQ(Inserts().size(), 4u);
  }
  state.settled = true;
}

// After /cd the new folder is walked ahead; a walk of the old one still
// running then is dropped, and the new one walked after it.
TEST_F(PaletteTest, ANewProjectFolderIsWalkedAhead) {
  auto& state = fake_.SharedState();
  d_->Advance(kWalkAheadAfter);
  ASSERT_EQ(d_->PendingCount(), 1u);
  d_->Send(FolderCheckedMsg{.path = "/home/ada/other", .folder = true});
  d_->RunPending();
  EXPECT_EQ(state.walks_ahead, (std::vector<std::string>{std::string(kCwd), "/home/ada/other"}));
  EXPECT_FALSE(m_->palette.files.has_value());
  d_->Type("@");
  d_->RunPending();
  EXPECT_EQ(state.checks, 1);
  EXPECT_TRUE(state.listings.empty());
  EXPECT_EQ(Inserts().size(), 4u);
}

TEST_F(PaletteTest, PlainModeWalksNothingAhead) {
  opt_.plain = true;
  Restart();
  d_->Advance(kWalkAheadAfter);
  EXPECT_EQ(d_->PendingCount(), 0u);
  d_->Send(FolderCheckedMsg{.path = "/home/ada/other", .folder = true});
  d_->RunPending();
  EXPECT_TRUE(fake_.SharedState().walks_ahead.empty());
}

TEST_F(PaletteTest, NoPaletteWhileStreamingOrWithAMenu) {
  Input("/he");
  EXPECT_NE(d_->View().find("tab complete"), std::string::npos);
  m_->turn.streaming = true;
  EXPECT_EQ(d_->View().find("tab complete"), std::string::npos);
  m_->turn.streaming = false;
  m_->Command("/menu");
  EXPECT_EQ(d_->View().find("tab complete"), std::string::npos);
}

}  // namespace
}  // namespace dovrel::repl::testing
