#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "style/style.hpp"
#include "ui/styles.hpp"
#include "ui/theme.hpp"

namespace dovrel::ui {
namespace {

TEST(ThemeByName, MatchesExactNamesOnly) {
  auto [midnight, found] = ThemeByName("midnight");
  ASSERT_TRUE(found);
  EXPECT_EQ(midnight.Name, "midnight");
  EXPECT_EQ(midnight.GradStart, "#4CC9F0");
  EXPECT_EQ(midnight.Secondary, "#7209B7");
  EXPECT_EQ(midnight.Error, "#F87171");
  for (const char* name : {"Midnight", " midnight", "midnight ", "", "MONO"}) {
    SCOPED_TRACE(name);
    auto [theme, ok] = ThemeByName(name);
    EXPECT_FALSE(ok);
    EXPECT_EQ(theme.Name, "");
    EXPECT_EQ(theme.Primary, "");
  }
}

TEST(ThemeByName, TableValues) {
  const Theme dovrel = ThemeByName("dovrel").first;
  EXPECT_EQ(dovrel.GradStart, "#00FFA3");
  EXPECT_EQ(dovrel.GradEnd, "#7B61FF");
  EXPECT_EQ(dovrel.Accent, "#FF3CAC");
  EXPECT_EQ(dovrel.Subtle, "#3B4252");
  EXPECT_EQ(dovrel.Warning, "#FFB86C");
  const Theme mono = ThemeByName("mono").first;
  EXPECT_EQ(mono.Accent, "#FFFFFF");
  EXPECT_EQ(mono.Error, "#FFFFFF");
  EXPECT_EQ(mono.Success, mono.Text);
  EXPECT_EQ(mono.GradEnd, "#6B6B6B");
}

TEST(ThemeNames, TableOrder) {
  EXPECT_EQ(ThemeNames(), (std::vector<std::string>{"dovrel", "midnight", "mono"}));
  for (const std::string& name : ThemeNames()) EXPECT_TRUE(ThemeByName(name).second) << name;
}

TEST(NewIcons, NerdFontSwapsFiveRowMarkers) {
  const Icons plain = NewIcons(false);
  const Icons nerd = NewIcons(true);
  for (const std::string* g : {&plain.Folder, &plain.Model, &plain.Plan, &plain.Credits, &plain.User}) {
    EXPECT_EQ(*g, "▸");
  }
  EXPECT_EQ(nerd.Folder, "\uF07C");
  EXPECT_EQ(nerd.Model, "\uF2DB");
  EXPECT_EQ(nerd.Plan, "\uF005");
  EXPECT_EQ(nerd.Credits, "\uF0E7");
  EXPECT_EQ(nerd.User, "\uF007");
  EXPECT_EQ(nerd.Folder.size(), 3u);
  const std::pair<const std::string*, const std::string*> same[] = {
      {&plain.Brand, &nerd.Brand}, {&plain.Prompt, &nerd.Prompt}, {&plain.Dot, &nerd.Dot},
      {&plain.Check, &nerd.Check}, {&plain.Cross, &nerd.Cross},   {&plain.Warn, &nerd.Warn},
      {&plain.BarFull, &nerd.BarFull}, {&plain.BarEmpty, &nerd.BarEmpty}};
  for (const auto& [a, b] : same) EXPECT_EQ(*a, *b);
  EXPECT_EQ(plain.Brand, "◆");
  EXPECT_EQ(plain.Prompt, "❯");
  EXPECT_EQ(plain.Warn, "!");
  EXPECT_EQ(plain.BarFull, "▰");
  EXPECT_EQ(plain.BarEmpty, "▱");
  for (const Icons* set : {&plain, &nerd}) {
    for (const std::string* g : {&set->Brand, &set->Prompt, &set->Dot, &set->Check, &set->Cross,
                                 &set->Folder, &set->Model, &set->BarFull}) {
      EXPECT_EQ(style::StringWidth(*g), 1) << *g;
    }
  }
}

class StylesTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = style::CurrentProfile(); }
  void TearDown() override { style::SetProfile(saved_); }

 private:
  style::Profile saved_ = style::Profile::NoColor;
};

TEST_F(StylesTest, BuiltFromTheTheme) {
  style::SetProfile(style::Profile::TrueColor);
  const Theme theme = ThemeByName("dovrel").first;
  const Styles s = NewStyles(false, theme);
  EXPECT_EQ(s.Theme.Name, "dovrel");
  EXPECT_EQ(s.Icons.Folder, "▸");
  EXPECT_EQ(NewStyles(true, theme).Icons.Folder, "\uF07C");
  const std::pair<const style::Style*, const std::string*> fg[] = {
      {&s.Text, &theme.Text},         {&s.Muted, &theme.Muted},     {&s.Subtle, &theme.Subtle},
      {&s.Primary, &theme.Primary},   {&s.Secondary, &theme.Secondary},
      {&s.Accent, &theme.Accent},     {&s.Success, &theme.Success},
      {&s.Warning, &theme.Warning},   {&s.Error, &theme.Error},     {&s.Bold, &theme.Text}};
  for (const auto& [st, hex] : fg) {
    EXPECT_EQ(st->foreground(), *hex);
    EXPECT_EQ(st->bold(), st == &s.Bold);
  }
  EXPECT_EQ(s.Card.foreground(), "");
  const std::string border = "\x1b[38;2;123;97;255m";  // #7B61FF
  EXPECT_EQ(s.Card.Render("x"), border + "╭───────╮\x1b[0m\n" +               //
                                    border + "│\x1b[0m       " + border + "│\x1b[0m\n" +  //
                                    border + "│\x1b[0m   x   " + border + "│\x1b[0m\n" +  //
                                    border + "│\x1b[0m       " + border + "│\x1b[0m\n" +  //
                                    border + "╰───────╯\x1b[0m");
}

// Setup and ReadEnvironment read the real process environment; the variables
// touched here are put back afterwards.
class EnvTest : public StylesTest {
 protected:
  void Set(const char* name, const char* value) {
    if (const char* old = std::getenv(name)) {
      saved_.emplace_back(name, std::string(old));
    } else {
      saved_.emplace_back(name, std::nullopt);
    }
    ::setenv(name, value, 1);
  }
  void TearDown() override {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
    StylesTest::TearDown();
  }

 private:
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
  env.is_terminal = true;
  EXPECT_EQ(style::DetectProfile(env), style::Profile::NoColor);
}

TEST_F(EnvTest, SetupWithNoColorRendersPlainText) {
  style::SetProfile(style::Profile::TrueColor);
  Set("NO_COLOR", "1");
  const auto restore = ui::Setup();
  EXPECT_EQ(style::CurrentProfile(), style::Profile::NoColor);
  const Styles s = NewStyles(false, ThemeByName("dovrel").first);
  for (const style::Style* st : {&s.Text, &s.Primary, &s.Error, &s.Bold, &s.Card}) {
    EXPECT_EQ(st->Render("hi").find('\x1b'), std::string::npos);
  }
  ASSERT_TRUE(restore);
  restore();  // nothing was switched on here; restoring does nothing and is safe
  restore();
}

}  // namespace
}  // namespace dovrel::ui
