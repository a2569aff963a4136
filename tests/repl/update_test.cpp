// The update loop's routing of every message kind, outside of turns.
#include <gtest/gtest.h>

#include "repl/chat_fixture.hpp"
#include "repl/commands.hpp"
#include "ui/chrome.hpp"

namespace dovrel::repl::testing {
namespace {

using UpdateTest = ScreenTest;

// No message is sent here: the checks read the state the fixture starts with.
TEST_F(UpdateTest, StartsFocusedWithNewConversationAndOptionsUsage) {
  EXPECT_TRUE(m_->input.Focused());
  EXPECT_EQ(m_->chat.model_name, "demo-chat");
  EXPECT_EQ(m_->chat.session_id, "chat-1") << "a new conversation, named by the store";
  EXPECT_EQ(m_->account.usage.credits_total, 100);
  EXPECT_EQ(m_->input.Height(), 1);
  EXPECT_EQ(m_->input.char_limit, 32000);
  // Plain enter is not in the list because it submits, so a line break needs one of these three.
  EXPECT_EQ(m_->input.keys.insert_newline, (std::vector<std::string>{"alt+enter", "ctrl+j", "shift+enter"}));
  EXPECT_EQ(m_->typing.history.pos, 0);
  EXPECT_TRUE(m_->chat.history.empty());
}

TEST_F(UpdateTest, BeforeTheFirstSizeNothingIsDrawnAndAnswersPassThrough) {
  // A second Model is built directly because the fixture's own already has a size; this one never
  // gets one.
  Model fresh(Context::Background(), m_->opt);
  EXPECT_EQ(fresh.View(), "");
  // With no renderer, Render hands the markdown back with its markers still in it.
  EXPECT_FALSE(fresh.display.md.has_value());
  EXPECT_EQ(fresh.display.Render("# title\n**bold**"), "# title\n**bold**");
  // Raw text never drives the terminal, even before a renderer exists.
  EXPECT_EQ(fresh.display.Render("a\x1b[2Jb"), "a␛[2Jb");
}

TEST_F(UpdateTest, WindowSizeSizesTheInputAndRebuildsTheRenderer) {
  // The input is 8 columns narrower than the window but never under 10: 80 gives 72, 18 gives
  // exactly 10, and 5 would give -3 and is held at 10.
  struct Case {
    int w, h, input_width;
  } cases[] = {{80, 24, 72}, {120, 40, 112}, {18, 10, 10}, {5, 3, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    // Both are cleared before each resize, so the checks below can only pass if this very resize
    // rebuilt the renderer and asked the next frame for a new layout.
    m_->turn.dirty = false;
    m_->display.md.reset();
    d_->Resize(c.w, c.h);
    EXPECT_EQ(m_->display.w, c.w);
    EXPECT_EQ(m_->display.h, c.h);
    EXPECT_EQ(m_->input.Width(), c.input_width);
    EXPECT_TRUE(m_->display.md.has_value());
    EXPECT_TRUE(m_->turn.dirty);
  }
}

TEST_F(UpdateTest, AnswersAreRenderedInTheThemeAndFollowASwitch) {
  // Set before Restart() so that the model is built with it; without colours in the profile the
  // last check would have no sequence to find.
  opt_.profile = style::Profile::TrueColor;  // the answers' colours come with the options
  Restart();
  const std::string answer = "# Plan\n\nSee [the docs](https://x.example) and `code`.";
  m_->SetStyles(ui::NewStyles(false, ui::ThemeByName("mono").first));
  d_->Resize(80, 24);
  const std::string mono = m_->display.Render(answer);
  // Codes 1 and 4 are bold and underline. A 256-colour or true-colour foreground starts with
  // "38;", so its absence below shows that this theme adds no such colour.
  EXPECT_NE(mono.find("\x1b[1;4m# Plan"), std::string::npos) << mono;  // attributes only
  EXPECT_EQ(mono.find("38;"), std::string::npos) << mono;
  const ui::Theme midnight = ui::ThemeByName("midnight").first;
  // With no resize in between, SetStyles itself has to bring the renderer to the new theme; one
  // that kept its old palette would still give the mono heading.
  m_->SetStyles(ui::NewStyles(false, midnight));  // the theme picker's switch, no resize
  const std::string coloured = m_->display.Render(answer);
  EXPECT_NE(coloured.find(style::ForegroundSequence(midnight.primary, style::Profile::TrueColor) + "# Plan"),
            std::string::npos)
      << coloured;
}

// The background comes with the options: answers take the palette made for
// it, and a theme chosen in the picker gets its variant for it.
TEST_F(UpdateTest, AnswersAndThemeSwitchesFollowTheBackgroundGivenAtStart) {
  opt_.profile = style::Profile::TrueColor;
  const std::string answer = "# Plan\n\nSee [the docs](https://x.example), `code` and *words*.";
  const ui::Theme midnight = ui::ThemeByName("midnight").first;
  std::vector<std::string> rendered;
  // Each background gets a fresh screen, since it is read from the options and the theme switch at
  // the end of the round must not carry over.
  for (const ui::Background background : {ui::Background::Dark, ui::Background::Light}) {
    SCOPED_TRACE(background == ui::Background::Dark ? "dark" : "light");
    opt_.background = background;
    Restart();
    d_->Resize(80, 24);
    // The expected text comes from a renderer built by hand with the palette for this background.
    // Its 74 columns are 6 fewer than the 80 of the resize, and the two have to agree or long
    // lines would wrap differently.
    auto want = markdown::Renderer::New({.width = 74,
                                         .palette = ui::AnswerPalette(m_->display.s.theme, background),
                                         .profile = style::Profile::TrueColor});
    ASSERT_TRUE(want.has_value());
    // Kept for the comparison after the loop: if the palette ignored the background, both rounds
    // would still match their own expected renderer.
    rendered.push_back(m_->display.Render(answer));
    EXPECT_EQ(rendered.back(), want->Render(answer).value());

    // One step down from where the picker opens has to land on midnight, so this depends on the
    // order of the themes. RunPending then carries out what enter left waiting.
    m_->Command("/theme");
    Key("down");
    Key("enter");
    d_->RunPending();
    // The switch stores the variant ChromeTheme makes for the background, not the theme as listed.
    EXPECT_EQ(m_->display.s.theme.primary, ui::ChromeTheme(midnight, background).primary);
    EXPECT_EQ(m_->display.s.theme.muted, ui::ChromeTheme(midnight, background).muted);
  }
  EXPECT_NE(rendered[0], rendered[1]) << "the two backgrounds have palettes of their own";
}

// The turn's stream posts the next piece itself: a piece only appends, and
// the answer is laid out at the next frame, not once per piece.
TEST_F(UpdateTest, DeltaAppendsMarksDirtyAndLeavesTheRenderingToTheFrame) {
  m_->turn.streaming = true;
  // The bold marker is split over two pieces, so neither is complete markdown alone. They are
  // joined as raw text, and only the frame turns the whole into "  Hello".
  runtime::Cmd cmd = m_->Update(DeltaMsg{"**Hel", "think"});
  EXPECT_FALSE(m_->Update(DeltaMsg{"lo**", ""}));
  EXPECT_FALSE(cmd) << "nothing to fetch: the stream posts the next piece";
  EXPECT_EQ(m_->turn.answer, "**Hello**");
  EXPECT_EQ(m_->turn.reasoning, "think");
  EXPECT_TRUE(m_->turn.dirty);
  EXPECT_EQ(m_->turn.live, "");
  m_->Update(FrameMsg{Clock::now()});
  EXPECT_EQ(m_->turn.live, "  Hello");
}

TEST_F(UpdateTest, FrameRendersOnlyWhatChangedWhileStreaming) {
  m_->turn.streaming = true;
  m_->turn.answer = "**bold** text";
  m_->turn.dirty = true;
  const auto before = m_->display.frame;
  // The flag set above is what makes this frame render; rendering clears it, so the next frame has
  // nothing to do until another piece arrives.
  runtime::Cmd next = m_->Update(FrameMsg{Clock::now()});
  EXPECT_EQ(m_->display.frame, before + 1);
  EXPECT_EQ(m_->turn.live, "  bold text");
  EXPECT_FALSE(m_->turn.dirty);
  EXPECT_TRUE(next) << "the chain goes on while streaming";

  // Appended by hand, going round the DeltaMsg that would have set the flag.
  m_->turn.answer += " more";  // not dirty: no re-render
  m_->Update(FrameMsg{Clock::now()});
  EXPECT_EQ(m_->turn.live, "  bold text");
}

TEST_F(UpdateTest, FrameChainEndsWhenNeitherStreamingNorWaiting) {
  // One time serves as both the deadline and the frame's time, so "wait just over" meets them
  // exactly equal: a wait ending now is over.
  const auto now = Clock::now();
  struct Case {
    const char* name;
    bool streaming;
    Clock::time_point retry_until;
    bool goes_on;
  } cases[] = {
      {"idle", false, {}, false},
      {"streaming", true, {}, true},
      {"waiting", false, now + 5s, true},
      {"wait just over", false, now, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_->turn.streaming = c.streaming;
    m_->turn.retry_until = c.retry_until;
    // Set again for every case, since a frame that ends the chain clears it. It has to agree with
    // the returned command: true only when another frame was asked for.
    m_->display.ticking = true;
    runtime::Cmd next = m_->Update(FrameMsg{now});
    EXPECT_EQ(static_cast<bool>(next), c.goes_on);
    EXPECT_EQ(m_->display.ticking, c.goes_on);
  }
  m_->turn.streaming = false;
}

TEST_F(UpdateTest, CompactMsgGoesToOnCompact) {
  // Set by hand, so its fall to false shows that the message reached the compaction's handler.
  m_->compaction.running = true;
  m_->Update(CompactMsg{"notes", std::nullopt});
  EXPECT_FALSE(m_->compaction.running);
}

TEST_F(UpdateTest, CatalogueReplacesTheListAndAnswersAPendingPicker) {
  api::Model one;
  one.alias = "m1";
  d_->Send(ModelsMsg{{one}});
  ASSERT_EQ(m_->opt.models.size(), 1u);
  EXPECT_EQ(m_->notice, "");

  // Stands for a picker that is waiting for the list. The answer clears the flag even when the
  // list is empty, and a notice takes the place of the menu.
  m_->menus.pick_model_after_fetch = true;
  d_->Send(ModelsMsg{});
  EXPECT_TRUE(m_->opt.models.empty());
  EXPECT_FALSE(m_->menus.pick_model_after_fetch);
  EXPECT_EQ(m_->notice, "nothing to show");
  EXPECT_EQ(d_->PendingCount(), 0u) << "an empty catalogue is not fetched again";
}

TEST_F(UpdateTest, FetchModelsYieldsTheCatalogueOrTheError) {
  api::Model one;
  one.alias = "a1";
  fake_.SharedState().catalogue = std::vector<api::Model>{one};
  // FetchModels returns a command; calling it at once runs the fetch here and yields the message
  // the loop would have received.
  runtime::Msg got = FetchModels(m_->opt.services, m_->ctx)();
  // The pointer form of any_cast gives null on another type, so a wrong message stops the test
  // here instead of throwing in the next line.
  ASSERT_NE(std::any_cast<ModelsMsg>(&got), nullptr);
  EXPECT_EQ(std::any_cast<ModelsMsg>(got).models.at(0).alias, "a1");

  fake_.SharedState().catalogue = Fail("catalogue down");
  got = FetchModels(m_->opt.services, m_->ctx)();
  ASSERT_NE(std::any_cast<Error>(&got), nullptr);
  // The failed fetch's own message goes through the loop, which joins the two halves: an Error
  // from a command ends as the notice.
  d_->Send(got);
  EXPECT_EQ(m_->notice, "✗ catalogue down");
  EXPECT_TRUE(d_->Printed().empty()) << "errors go to the notice, not the scroll-back";
}

TEST_F(UpdateTest, UsageMsgStoresTheRecordAndPrintsTheCard) {
  d_->Send(UsageMsg{"pro", "2025-03", 40, 500, 460, {}, 30});
  EXPECT_EQ(m_->account.usage.plan, "pro");
  EXPECT_EQ(m_->account.usage.period, "2025-03");
  EXPECT_EQ(m_->account.usage.credits_used, 40);
  EXPECT_EQ(m_->account.usage.credits_total, 500);
  EXPECT_EQ(m_->account.usage.credits_remaining, 460);
  EXPECT_EQ(m_->account.usage.rpm, 30);
  // The whole card is a single print, however many lines it has.
  EXPECT_EQ(d_->Printed().size(), 1u);
}

TEST_F(UpdateTest, SignOutPrintsThenQuitsOrShowsTheFailure) {
  // The failure goes first, while no quit has been requested yet; a message without an error, as
  // below, means success.
  d_->Send(LoggedOutMsg{Error("remove keyring entry: locked")});
  EXPECT_EQ(m_->notice, "✗ remove keyring entry: locked");
  EXPECT_FALSE(d_->QuitRequested());

  d_->Send(LoggedOutMsg{});
  EXPECT_EQ(d_->Printed(), (std::vector<std::string>{"  ✓ signed out"}));
  EXPECT_TRUE(d_->QuitRequested());
}

TEST_F(UpdateTest, ErrorMessagesBecomeTheNoticeNeutralised) {
  // ESC ] 0 ; up to the BEL is the terminal sequence that sets the window title. Only the two
  // control characters are swapped for visible signs; the printable text between them stays.
  d_->Send(Error("bad \x1b]0;title\x07 thing"));
  EXPECT_EQ(m_->notice, "✗ bad ␛]0;title␇ thing");
  EXPECT_TRUE(d_->Printed().empty());
}

TEST_F(UpdateTest, PasteReachesTheInputAndGrowsIt) {
  d_->Send(runtime::PasteMsg{"one\ntwo\nthree"});
  EXPECT_EQ(m_->input.Value(), "one\ntwo\nthree");
  // Two line breaks make three rows; the box starts at one.
  EXPECT_EQ(m_->input.Height(), 3);
}

// The widget gets keys and pastes by name; anything of no known kind is
// dropped whole, even while a paste-like or key-like value.
TEST_F(UpdateTest, AMessageOfNoKnownKindIsDropped) {
  // It has a text field like a paste has, but messages are told apart by their exact type, not by
  // their shape.
  struct OtherScreenMsg {
    std::string text = "x";
  };
  // The draft gives a stray message something to change. The cases run one after another on the
  // same model, so the view taken here must hold through all of them.
  d_->Type("draft");
  const std::string before = d_->View();
  struct Case {
    const char* name;
    runtime::Msg msg;
  } cases[] = {
      {"another screen's message", OtherScreenMsg{}},
      {"a bare text", std::string("typed")},
      {"a runtime request", runtime::QuitMsg{}},
      {"no message", runtime::Msg{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(m_->Update(c.msg));
    EXPECT_EQ(m_->input.Value(), "draft");
    EXPECT_EQ(m_->notice, "");
    EXPECT_EQ(d_->View(), before);
  }
}

TEST_F(UpdateTest, LastAnswerIsTheVeryLastAssistantMessage) {
  EXPECT_EQ(m_->chat.LastAnswer(), "");
  m_->chat.history = {{"user", "q1"}, {"assistant", "a1"}, {"user", "q2"}};
  // The question after it is passed over: the search goes back to the last assistant message, not
  // the last message.
  EXPECT_EQ(m_->chat.LastAnswer(), "a1");
  m_->chat.history.push_back({"assistant", ""});
  EXPECT_EQ(m_->chat.LastAnswer(), "") << "an empty last answer is not skipped";
}

}  // namespace
}  // namespace dovrel::repl::testing
