// The list menu (window, keys, drawing) and the menus built on it: the main
// menu, the model picker with switching, and the theme picker. On fake
// services; the rows that change the settings file in a throw-away home.
#include <gtest/gtest.h>

#include "config/config.hpp"
#include "repl/chat_fixture.hpp"
#include "repl/pickers.hpp"
#include "style/style.hpp"
#include "ui/color.hpp"

namespace dovrel::repl::testing {
namespace {

// Drives the list menu and its pickers by keys and commands, then checks both the open menu's data
// and the card drawn from it. Opening a menu takes the focus from the input; keys move its cursor,
// close it or pick a row, and a pick closes the menu before its effect is checked. Fetches and
// settings writes wait as pending work, so their results are checked only after RunPending. The
// catalogue here holds two models that can be chosen, one that needs a higher plan and one that is
// not out yet.
std::vector<api::Model> Catalogue() {
  return {
      {"demo-chat", "Fast chat", 128000, 1, "free", true, true},
      {"deep-think", "Reasoning", 1048576, 0.5, "free", true, true},
      {"big-brain", "Largest", 1500000, 2.5, "max", false, true},
      {"next-gen", "Preview", 200000, 1, "pro", true, false},
  };
}

// The value a pick acts on is the label itself. The label is copied into the row first and moved
// into the value last; the other way round the row would be left with a moved-from label.
MenuItem Row(std::string label, std::string desc = "", std::string badge = "", bool dim = false) {
  MenuItem row;
  row.label = label;
  row.desc = std::move(desc);
  row.badge = std::move(badge);
  row.dim = dim;
  row.value = std::move(label);
  return row;
}

/// The colour profile for one test (the default draws no colour at all).
class ScopedProfile {
 public:
  // The old profile is read in the initialiser, before the body replaces it. The destructor puts
  // it back even when a failed ASSERT leaves the test early, so colour does not leak into the
  // tests that follow.
  explicit ScopedProfile(style::Profile p) : old_(style::CurrentProfile()) { style::SetProfile(p); }
  ~ScopedProfile() { style::SetProfile(old_); }

 private:
  style::Profile old_;
};

class MenuTest : public ScreenTest {
 protected:
  /// A menu of `n` rows "row00", "row01", … whose values run as command
  /// lines: a chosen row names itself in the unknown-command notice.
  void OpenRows(int n, size_t cursor) {
    Menu m{.title = "Rows", .items = {}, .cursor = cursor, .purpose = PickCommand{}};
    for (int i = 0; i < n; ++i) {
      const std::string name = fmt::format("row{:02}", i);
      m.items.push_back(Row(name, "d"));
    }
    m_->OpenMenu(std::move(m));
  }
  /// The row labels the menu card shows, and its "more" markers.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    const std::string text = MenuView();
    // The views below point into text, which therefore has to live as long as the loop.
    const std::string_view view = text;
    for (size_t pos = 0; pos < view.size();) {
      // The last line may have no newline: find then gives npos, which is cut to the size, and the
      // step to end + 1 ends the loop.
      const size_t end = std::min(view.find('\n', pos), view.size());
      const std::string_view line = view.substr(pos, end - pos);
      // Five characters are "row" and two digits, so this holds for menus of up to 100 rows.
      if (auto at = line.find("row"); at != std::string_view::npos) out.emplace_back(line.substr(at, 5));
      // Markers are added in the order of the lines, so "up" comes before the rows and "down"
      // after them.
      if (line.find("↑ more") != std::string_view::npos) out.emplace_back("up");
      if (line.find("↓ more") != std::string_view::npos) out.emplace_back("down");
      pos = end + 1;
    }
    return out;
  }
  // Both ends are included: Range(0, 13) gives 14 labels.
  static std::vector<std::string> Range(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back(fmt::format("row{:02}", i));
    return out;
  }
};

/// The menus whose rows change the settings file, in a throw-away home.
class MenuSettingsTest : public HomeScreenTest {
 protected:
  // Needs an open menu, which is why the callers assert that first.
  std::vector<std::string> Labels() const {
    std::vector<std::string> out;
    for (const auto& it : m_->menus.open->items) out.push_back(it.label);
    return out;
  }
};

TEST_F(MenuTest, WindowKeepsTheCursorInTheMiddle) {
  // At height 24 the card has room for 14 of the 20 rows. With the cursor at 10 the window starts
  // 7 rows above it, at 3, and ends at 16. With the cursor at 19 it would start at 12, but it is
  // held at 6 so that the last 14 rows fill it. Height 12 leaves five rows, and at 40 all fit, so
  // no marker is drawn.
  struct {
    int h;
    size_t cursor;
    std::vector<std::string> shown;
  } cases[] = {
      {24, 0,
       [] {
         auto v = Range(0, 13);
         v.push_back("down");
         return v;
       }()},
      {24, 19,
       [] {
         auto v = Range(6, 19);
         v.insert(v.begin(), "up");
         return v;
       }()},
      {24, 10,
       [] {
         auto v = Range(3, 16);
         v.insert(v.begin(), "up");
         v.push_back("down");
         return v;
       }()},
      {12, 0,
       [] {
         auto v = Range(0, 4);
         v.push_back("down");
         return v;
       }()},
      {40, 7, Range(0, 19)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("h={} cursor={}", c.h, c.cursor));
    d_->Resize(80, c.h);
    OpenRows(20, c.cursor);
    EXPECT_EQ(Shown(), c.shown);
  }
}

TEST_F(MenuTest, CardLayout) {
  d_->Resize(60, 24);
  m_->OpenMenu({.title = "Pick",
                .items = {Row("one", "first", "● active"), Row(std::string(30, 'w'), "wide")},
                .cursor = 0,
                .purpose = PickCommand{}});
  const std::string view = MenuView();
  EXPECT_EQ(style::Width(view), 58);  // w − 4 inside, plus the border
  EXPECT_NE(view.find("│  Pick"), std::string::npos) << view;
  // The label column is 26 wide: "one" and 23 spaces. The badge follows the description after one
  // space.
  EXPECT_NE(view.find("│  ❯ one" + std::string(23, ' ') + "first ● active"), std::string::npos) << view;
  // A label of 30 columns is wider than that column. It is not cut but pushes its description to
  // the right, with one space between them.
  EXPECT_NE(view.find(std::string(30, 'w') + " wide"), std::string::npos) << view;
  EXPECT_NE(view.find("│  ↑↓ choose  ·  enter select  ·  esc back"), std::string::npos) << view;
}

TEST_F(MenuTest, RowStylesFollowCursorAndDim) {
  // Without colour the styles would render alike, and a row drawn in the wrong one would still
  // pass.
  ScopedProfile color(style::Profile::TrueColor);
  const ui::Styles& s = m_->display.s;
  m_->OpenMenu(
      {.title = "T", .items = {Row("dimmed", "", "", true), Row("plain")}, .cursor = 0, .purpose = PickCommand{}});
  std::string view = MenuView();
  // Cursor and dim give four styles: a dimmed row is muted under the cursor and subtle elsewhere,
  // a plain one is bold primary under the cursor and text elsewhere.
  EXPECT_NE(view.find(s.primary.Render("❯ ") + s.muted.Render("dimmed")), std::string::npos);
  EXPECT_NE(view.find("  " + s.text.Render("plain")), std::string::npos);
  // Set directly, so that only the drawing is tested here and not the keys.
  m_->menus.open->cursor = 1;
  view = MenuView();
  EXPECT_NE(view.find("  " + s.subtle.Render("dimmed")), std::string::npos);
  EXPECT_NE(view.find(s.primary.Render("❯ ") + s.primary.Bold().Render("plain")), std::string::npos);
}

TEST_F(MenuTest, KeysMoveWrapCloseAndPick) {
  OpenRows(5, 0);
  EXPECT_FALSE(m_->input.Focused());
  struct {
    const char* key;
    // The cursor after each key, each starting where the one before left it. With five rows, up
    // from 0 wraps to 4 and tab from 4 wraps to 0, while an unbound key such as x leaves it in
    // place.
    size_t cursor;
  } moves[] = {{"up", 4},  {"tab", 0},  {"j", 1},      {"down", 2}, {"k", 1}, {"shift+tab", 0},
               {"end", 4}, {"home", 0}, {"pgdown", 4}, {"pgup", 0}, {"x", 0}, {"right", 0}};
  for (const auto& mv : moves) {
    // This key picks the row and closes the menu, so it is pressed after the loop, whose checks
    // need an open one.
    if (std::string_view(mv.key) == "right") break;
    SCOPED_TRACE(mv.key);
    Key(mv.key);
    ASSERT_TRUE(m_->menus.open.has_value());
    EXPECT_EQ(m_->menus.open->cursor, mv.cursor);
  }
  Key("down");
  Key("right");
  EXPECT_FALSE(m_->menus.open.has_value());
  EXPECT_EQ(m_->notice, "unknown command row01 · type / to see all");
  EXPECT_TRUE(m_->input.Focused());

  for (const char* closer : {"esc", "q", "left", "ctrl+c"}) {
    SCOPED_TRACE(closer);
    // The pick above, or an earlier round, may have left a notice that would hide whether this key
    // chose anything.
    m_->notice.clear();
    OpenRows(3, 1);
    Key(closer);
    EXPECT_FALSE(m_->menus.open.has_value());
    EXPECT_EQ(m_->notice, "") << "nothing was chosen";
    EXPECT_TRUE(m_->input.Focused());
  }
  EXPECT_EQ(m_->typing.quit_armed_at, Clock::time_point{});  // ctrl+c only closed the menu
}

TEST_F(MenuTest, AnEmptyMenuNeverOpens) {
  // With no rows there is nothing for the cursor to stand on, so the notice takes the menu's place
  // and the input keeps the focus.
  m_->OpenMenu({.title = "Empty", .items = {}, .cursor = 0, .purpose = PickCommand{}});
  EXPECT_FALSE(m_->menus.open.has_value());
  EXPECT_EQ(m_->notice, "nothing to show");
  EXPECT_TRUE(m_->input.Focused());
}

TEST_F(MenuSettingsTest, MainMenuRowsRunTheirCommands) {
  Key("f2");
  ASSERT_TRUE(m_->menus.open.has_value());
  EXPECT_EQ(m_->menus.open->title, "Dovrel · main menu");
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Models", "New chat", "Sessions", "Usage & plan", "Upgrade",
                                                "Compact chat", "Export chat", "Copy answer", "Theme",
                                                "Startup animation", "Account", "Sign out", "Help", "Exit"}));
  const auto& items = m_->menus.open->items;
  // No models have been fetched at this point, hence the count of 0.
  EXPECT_EQ(items[0].desc, "choose from 0 AI models");
  EXPECT_EQ(items[8].desc, "colors: dovrel, midnight, mono");
  EXPECT_EQ(items[9].value, "/intro toggle");
  for (const auto& it : items) EXPECT_TRUE(it.badge.empty() && !it.dim) << it.label;

  // Nine steps from the first row lead to index 9, the startup animation, whose value is the
  // toggle command checked above.
  for (int i = 0; i < 9; ++i) Key("down");
  Key("enter");
  d_->RunPending();  // the setting is written off the loop
  EXPECT_EQ(m_->notice, "✓ startup animation off");
  EXPECT_FALSE(m_->menus.open.has_value());
}

TEST_F(MenuTest, ModelsRowFetchesTheCatalogueThenOpensThePicker) {
  fake_.SharedState().catalogue = Catalogue();
  m_->Command("/menu");
  // The cursor starts on the first row, Models. There is no catalogue yet, so the pick starts a
  // fetch and the flag remembers that the picker is to open when it arrives.
  Key("enter");
  EXPECT_TRUE(m_->menus.pick_model_after_fetch);
  d_->RunPending();
  EXPECT_FALSE(m_->menus.pick_model_after_fetch);
  ASSERT_TRUE(m_->menus.open.has_value());
  EXPECT_EQ(m_->menus.open->title, "Choose a model");
  // The fetched models are kept in the options, where the picker finds them.
  EXPECT_EQ(m_->opt.models.size(), 4u);
}

TEST_F(MenuTest, AnEmptyFetchedCatalogueSaysSoAndStops) {
  fake_.SharedState().catalogue = std::vector<api::Model>{};
  Key("f3");
  d_->RunPending();
  EXPECT_FALSE(m_->menus.open.has_value());
  EXPECT_EQ(m_->notice, "nothing to show");
  // An empty answer must not lead to another fetch, or the screen would go on asking for as long
  // as the catalogue stays empty.
  EXPECT_EQ(d_->PendingCount(), 0u);
}

TEST_F(MenuTest, ModelPickerRowsBadgesAndCursor) {
  // With models already there the picker opens at once, with no pending work to run.
  m_->opt.models = Catalogue();
  m_->chat.model_name = "deep-think";
  Key("ctrl+t");
  ASSERT_TRUE(m_->menus.open.has_value());
  const auto& items = m_->menus.open->items;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(m_->menus.open->cursor, 1u);
  struct {
    std::string desc, badge;
    bool dim;
  } want[] = {
      {"Fast chat · 1x · 128k ctx", "", false},
      {"Reasoning · 0.5x · 1M ctx", "● active", false},
      {"Largest · 2.5x · 1.5M ctx", "MAX", true},
      {"Preview · 1x · 200k ctx", "soon", true},
  };
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].label, Catalogue()[i].alias);
    EXPECT_EQ(items[i].value, Catalogue()[i].alias);
    EXPECT_EQ(items[i].desc, want[i].desc);
    EXPECT_EQ(items[i].badge, want[i].badge);
    EXPECT_EQ(items[i].dim, want[i].dim);
  }
  // The badge colours are compared on the styles themselves, since nothing is drawn in colour
  // under the default profile.
  EXPECT_EQ(items[1].badge_style.ForegroundColour(), m_->display.s.success.ForegroundColour());
  EXPECT_EQ(items[2].badge_style.ForegroundColour(), m_->display.s.accent.ForegroundColour());
  EXPECT_EQ(items[3].badge_style.ForegroundColour(), m_->display.s.subtle.ForegroundColour());

  // A current model that is not in the catalogue has no row, so the cursor falls back to the
  // first.
  m_->chat.model_name = "elsewhere";
  // Closed first, because an open menu takes the keys and f3 would not reach the screen.
  Key("esc");
  Key("f3");
  EXPECT_EQ(m_->menus.open->cursor, 0u);
}

TEST_F(MenuTest, ChoosingADimmedRowExplainsInsteadOfSwitching) {
  m_->opt.models = Catalogue();
  Key("f3");
  // The cursor starts on demo-chat, the model in use, so two steps down reach big-brain.
  Key("down");
  Key("down");
  Key("enter");
  EXPECT_EQ(m_->chat.model_name, "demo-chat");
  EXPECT_EQ(m_->notice, "big-brain needs the MAX plan · /upgrade");
}

TEST_F(MenuSettingsTest, SwitchingFollowsTheCatalogue) {
  ASSERT_FALSE(config::Load(Cwd()).err);
  // Read after the load and before the first switch, so that the comparison below covers just what
  // the switches wrote.
  const std::string before = Read(UserFile());
  // The cases share one screen and run in this order: three refusals leave demo-chat in use, then
  // the switch works, and switching to the model already in use reports the same again.
  struct {
    std::string alias, notice, model;
  } cases[] = {
      {"nope", "unknown model nope · F3 to pick", "demo-chat"},
      {"big-brain", "big-brain needs the MAX plan · /upgrade", "demo-chat"},
      {"next-gen", "next-gen is coming soon", "demo-chat"},
      {"deep-think", "✓ switched to deep-think", "deep-think"},
      {"deep-think", "✓ switched to deep-think", "deep-think"},
  };
  m_->opt.models = Catalogue();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alias);
    d_->Type("/model " + c.alias);
    Key("enter");
    d_->RunPending();
    EXPECT_EQ(m_->notice, c.notice);
    EXPECT_EQ(m_->chat.model_name, c.model);
    EXPECT_FALSE(m_->menus.open.has_value());
  }
  // Saved on the model line of the user file; every other line as it was.
  const std::string after = Read(UserFile());
  // Equal counts show that both saves replaced the model line instead of adding another.
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), std::count(before.begin(), before.end(), '\n'));
  // The newlines on both sides make this match a whole line and not the tail of a longer key.
  EXPECT_NE(after.find("\nmodel = \"deep-think\"\n"), std::string::npos) << after;

  // Names are looked up in the catalogue alone: once it is empty, even the model in use is
  // unknown.
  m_->opt.models.clear();
  m_->Command("/model deep-think");
  EXPECT_EQ(m_->notice, "unknown model deep-think · F3 to pick");
}

TEST_F(MenuSettingsTest, SwitchHoldsWhenSavingFails) {
  // A plain file under the folder's name keeps the settings from being written below it. The
  // switch itself still holds for this run, and the notice gives the reason after "not saved".
  Write(Home() + "/.dovrel", "a file where the folder should be");
  m_->opt.models = Catalogue();
  d_->Type("/model deep-think");
  Key("enter");
  d_->RunPending();
  EXPECT_EQ(m_->chat.model_name, "deep-think");
  EXPECT_TRUE(m_->notice.starts_with("✓ switched to deep-think (not saved: ")) << m_->notice;
}

TEST_F(MenuTest, ContextLabels) {
  struct {
    std::int64_t tokens;
    // Labels are cut, not rounded, and count in thousands and not in 1024s: 999999 stays 999k,
    // 1999999 gives 1.9M, and 1048576 gives 1M because a zero after the point is dropped.
    std::string label;
  } cases[] = {{0, "0k"},       {999, "0k"},     {128000, "128k"},  {131072, "131k"},  {999999, "999k"},
               {1000000, "1M"}, {1048576, "1M"}, {1500000, "1.5M"}, {1999999, "1.9M"}, {12345678, "12.3M"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tokens);
    EXPECT_EQ(CtxLabel(c.tokens), c.label);
  }
}

TEST_F(MenuSettingsTest, ThemePickerRestylesAndSaves) {
  ASSERT_FALSE(config::Load(Cwd()).err);
  // The command does not use its argument: it opens the picker even for a name that is no theme.
  m_->Command("/theme whatever");
  ASSERT_TRUE(m_->menus.open.has_value());
  EXPECT_EQ(m_->menus.open->title, "Theme");
  EXPECT_EQ(Labels(), (std::vector<std::string>{"dovrel", "midnight", "mono"}));
  EXPECT_EQ(m_->menus.open->cursor, 0u);
  const auto& items = m_->menus.open->items;
  EXPECT_EQ(items[0].badge, "● active");
  EXPECT_TRUE(items[1].badge.empty());
  EXPECT_EQ(items[1].desc, "████████████");  // no colour profile: the blocks alone
  {
    // The sample is stored in the row as drawn text, so the menu has to be opened again under the
    // new profile to show colour.
    ScopedProfile color(style::Profile::TrueColor);
    const ui::Theme mid = ui::ThemeByName("midnight").first;
    m_->Command("/theme");
    EXPECT_EQ(m_->menus.open->items[1].desc, ui::Gradient("████████████", mid.grad_start, mid.grad_end, 12));
    EXPECT_NE(m_->menus.open->items[1].desc, m_->menus.open->items[0].desc);
  }

  Key("down");
  Key("enter");
  d_->RunPending();  // the setting is written off the loop
  EXPECT_EQ(m_->display.s.theme.name, "midnight");
  // The input holds styles of its own, which must change along with those of the screen.
  EXPECT_EQ(m_->input.focused_style.prompt.ForegroundColour(), m_->display.s.primary.ForegroundColour());
  EXPECT_EQ(m_->notice, "✓ theme midnight");
  EXPECT_NE(Read(UserFile()).find("\ntheme = \"midnight\"\n"), std::string::npos) << Read(UserFile());
  // Opened anew because the badge is set when the rows are built.
  m_->Command("/theme");
  EXPECT_EQ(m_->menus.open->items[1].badge, "● active");
}

TEST_F(MenuSettingsTest, AThemeThatCannotBeSavedIsNotReportedAsSaved) {
  // A settings file that does not parse is refused by the saver.
  Write(UserFile(), "theme = = broken\n");
  m_->Command("/theme");
  Key("down");
  Key("enter");
  d_->RunPending();                                 // the setting is written off the loop
  EXPECT_EQ(m_->display.s.theme.name, "midnight");  // the look changes for this run
  EXPECT_EQ(m_->notice.find("✓"), std::string::npos) << m_->notice;
  EXPECT_NE(m_->notice.find("theme midnight for this run only (not saved: parse "), std::string::npos) << m_->notice;
  // The saver leaves a file it cannot parse exactly as it was, so the user's text is not lost.
  EXPECT_EQ(Read(UserFile()), "theme = = broken\n");
}

}  // namespace
}  // namespace dovrel::repl::testing
