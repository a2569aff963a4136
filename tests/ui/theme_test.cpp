/*
 * Covers the way from a theme's name to finished styles: looking up the theme, choosing the icons,
 * building styles from both, and setting the colour profile from the environment. Profile and
 * environment variables belong to the whole process, so the fixtures save what they change and put
 * it back. EnvTest builds on StylesTest and restores both.
 */
#include "ui/theme.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "style/style.hpp"
#include "ui/styles.hpp"

namespace dovrel::ui {
namespace {

TEST(ThemeByName, MatchesExactNamesOnly) {
  auto [midnight, found] = ThemeByName("midnight");
  ASSERT_TRUE(found);
  EXPECT_EQ(midnight.name, "midnight");
  EXPECT_EQ(midnight.grad_start, "#4CC9F0");
  EXPECT_EQ(midnight.secondary, "#7209B7");
  EXPECT_EQ(midnight.error, "#F87171");
  // No case folding and no trimming. A miss returns a theme with empty fields instead of a
  // default, so callers have to look at the second value before using the colours.
  for (const char* name : {"Midnight", " midnight", "midnight ", "", "MONO"}) {
    SCOPED_TRACE(name);
    auto [theme, ok] = ThemeByName(name);
    EXPECT_FALSE(ok);
    EXPECT_EQ(theme.name, "");
    EXPECT_EQ(theme.primary, "");
  }
}

// Other ui tests write some of these colours out as numbers, such as 0, 255, 163 for #00FFA3; a
// change to the table has to be carried over there.
TEST(ThemeByName, TableValues) {
  const Theme dovrel = ThemeByName("dovrel").first;
  EXPECT_EQ(dovrel.grad_start, "#00FFA3");
  EXPECT_EQ(dovrel.grad_end, "#7B61FF");
  EXPECT_EQ(dovrel.accent, "#FF3CAC");
  EXPECT_EQ(dovrel.subtle, "#3B4252");
  EXPECT_EQ(dovrel.warning, "#FFB86C");
  const Theme mono = ThemeByName("mono").first;
  EXPECT_EQ(mono.accent, "#FFFFFF");
  EXPECT_EQ(mono.error, "#FFFFFF");
  EXPECT_EQ(mono.success, mono.text);
  EXPECT_EQ(mono.grad_end, "#6B6B6B");
}

TEST(ThemeNames, TableOrder) {
  EXPECT_EQ(ThemeNames(), (std::vector<std::string>{"dovrel", "midnight", "mono"}));
  // Each listed name must also be found by the lookup, so the list and the table can't drift
  // apart.
  for (const std::string& name : ThemeNames()) EXPECT_TRUE(ThemeByName(name).second) << name;
}

TEST(NewIcons, NerdFontSwapsFiveRowMarkers) {
  const Icons plain = NewIcons(false);
  const Icons nerd = NewIcons(true);
  for (const std::string* g : {&plain.folder, &plain.model, &plain.plan, &plain.credits, &plain.user}) {
    EXPECT_EQ(*g, "▸");
  }
  EXPECT_EQ(nerd.folder, "\uF07C");
  EXPECT_EQ(nerd.model, "\uF2DB");
  EXPECT_EQ(nerd.plan, "\uF005");
  EXPECT_EQ(nerd.credits, "\uF0E7");
  EXPECT_EQ(nerd.user, "\uF007");
  // Three bytes in UTF-8 although it fills one cell, so byte length is no measure for layout.
  EXPECT_EQ(nerd.folder.size(), 3u);
  // The eight icons that must be the same with and without a Nerd Font.
  const std::pair<const std::string*, const std::string*> same[] = {
      {&plain.brand, &nerd.brand},       {&plain.prompt, &nerd.prompt},      {&plain.dot, &nerd.dot},
      {&plain.check, &nerd.check},       {&plain.cross, &nerd.cross},        {&plain.warn, &nerd.warn},
      {&plain.bar_full, &nerd.bar_full}, {&plain.bar_empty, &nerd.bar_empty}};
  for (const auto& [a, b] : same) EXPECT_EQ(*a, *b);
  EXPECT_EQ(plain.brand, "◆");
  EXPECT_EQ(plain.prompt, "❯");
  EXPECT_EQ(plain.warn, "!");
  EXPECT_EQ(plain.bar_full, "▰");
  EXPECT_EQ(plain.bar_empty, "▱");
  for (const Icons* set : {&plain, &nerd}) {
    for (const std::string* g :
         {&set->brand, &set->prompt, &set->dot, &set->check, &set->cross, &set->folder, &set->model, &set->bar_full}) {
      EXPECT_EQ(style::StringWidth(*g), 1) << *g;
    }
  }
}

class StylesTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = style::CurrentProfile(); }
  void TearDown() override { style::SetProfile(saved_); }

 private:
  // Only a placeholder; SetUp overwrites it with the profile in force before the test.
  style::Profile saved_ = style::Profile::NoColor;
};

TEST_F(StylesTest, BuiltFromTheTheme) {
  style::SetProfile(style::Profile::TrueColor);
  const Theme theme = ThemeByName("dovrel").first;
  const Styles s = NewStyles(false, theme);
  EXPECT_EQ(s.theme.name, "dovrel");
  EXPECT_EQ(s.icons.folder, "▸");
  EXPECT_EQ(NewStyles(true, theme).icons.folder, "\uF07C");
  const std::pair<const style::Style*, const std::string*> fg[] = {
      {&s.text, &theme.text},       {&s.muted, &theme.muted},         {&s.subtle, &theme.subtle},
      {&s.primary, &theme.primary}, {&s.secondary, &theme.secondary}, {&s.accent, &theme.accent},
      {&s.success, &theme.success}, {&s.warning, &theme.warning},     {&s.error, &theme.error},
      {&s.bold, &theme.text}};
  for (const auto& [st, hex] : fg) {
    EXPECT_EQ(st->ForegroundColour(), *hex);
    // The address comparison picks out the one style that may be bold; it shares its colour with
    // the plain text style.
    EXPECT_EQ(st->IsBold(), st == &s.bold);
  }
  EXPECT_EQ(s.card.ForegroundColour(), "");
  const std::string border = "\x1b[38;2;123;97;255m";                                     // #7B61FF
  // The single x has three blanks on either side and one blank row above and below, so the inner
  // width is 7. Every piece of border is coloured and reset on its own, which keeps the border
  // colour off the content.
  EXPECT_EQ(s.card.Render("x"), border + "╭───────╮\x1b[0m\n" +                           //
                                    border + "│\x1b[0m       " + border + "│\x1b[0m\n" +  //
                                    border + "│\x1b[0m   x   " + border + "│\x1b[0m\n" +  //
                                    border + "│\x1b[0m       " + border + "│\x1b[0m\n" +  //
                                    border + "╰───────╯\x1b[0m");
}

// Setup and ReadEnvironment read the real process environment; the variables
// touched here are put back afterwards.
class EnvTest : public StylesTest {
 protected:
  // Call this before the variable is changed in any other way, since it records the value it
  // finds. An unset variable is kept as nullopt, apart from one set to an empty string.
  void Set(const char* name, const char* value) {
    if (const char* old = std::getenv(name)) {
      // Copied at once, because the setenv below may invalidate the pointer from getenv.
      saved_.emplace_back(name, std::string(old));
    } else {
      saved_.emplace_back(name, std::nullopt);
    }
    ::setenv(name, value, 1);
  }
  void TearDown() override {
    // Newest first, because a variable can be set twice. NO_COLOR set to "" and then "1" leaves
    // the original value in the first record and "" in the second; undoing them in reverse ends on
    // the original.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
    // The override replaces the base's TearDown, so without this call the profile would stay
    // changed.
    StylesTest::TearDown();
  }

 private:
  // Separate from the base's private member of the same name, which holds the profile.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(EnvTest, NoColorCountsOnlyWhenNonEmpty) {
  Set("TERM", "xterm-256color");
  Set("COLORTERM", "truecolor");
  Set("NO_COLOR", "");
  style::Environment env = ReadEnvironment();
  EXPECT_FALSE(env.no_color);
  EXPECT_EQ(env.term, "xterm-256color");
  EXPECT_EQ(env.colorterm, "truecolor");
  env.is_terminal = true;  // as if printing to a terminal
  EXPECT_EQ(style::DetectProfile(env), style::Profile::TrueColor);
  Set("NO_COLOR", "1");
  env = ReadEnvironment();
  EXPECT_TRUE(env.no_color);
  // Reading again replaced the whole struct, so the flag is set once more; NO_COLOR is then the
  // one difference between the two checks.
  env.is_terminal = true;
  EXPECT_EQ(style::DetectProfile(env), style::Profile::NoColor);
}

TEST_F(EnvTest, SetupWithNoColorRendersPlainText) {
  // Starts from true colour so that ending at NoColor shows Setup made the change.
  style::SetProfile(style::Profile::TrueColor);
  Set("NO_COLOR", "1");
  const auto restore = ui::Setup();
  EXPECT_EQ(style::CurrentProfile(), style::Profile::NoColor);
  const Styles s = NewStyles(false, ThemeByName("dovrel").first);
  for (const style::Style* st : {&s.text, &s.primary, &s.error, &s.bold, &s.card}) {
    EXPECT_EQ(st->Render("hi").find('\x1b'), std::string::npos);
  }
  ASSERT_TRUE(restore);
  restore();  // nothing was switched on here; restoring does nothing and is safe
  restore();
}

}  // namespace
}  // namespace dovrel::ui
