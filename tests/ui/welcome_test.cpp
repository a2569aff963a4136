/*
 * Tests the welcome card and the pieces it is made of: the credits gauge, compact numbers and
 * shortened paths. The pieces are checked on their own with exact strings, then the card is
 * rendered from a filled-in Welcome and read back row by row. Layout tests run without colour,
 * while those about colours or control characters switch to true colour themselves. The profile is
 * shared by the process and restored by the common fixture after each test.
 */
#include "ui/welcome.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ui_test_support.hpp"

namespace dovrel::ui {
namespace {

using testing::Fg;
using testing::kReset;
using testing::Lines;
using testing::StripEscapes;

class GaugeTest : public testing::ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    Use(style::Profile::TrueColor);
  }
  // Built with the fixture, before SetUp changes the profile; the coloured cases expect these
  // styles to follow that change.
  const Styles s_ = NewStyles(false, ThemeByName("dovrel").first);
};

// Repeats a whole string, since the gauge's glyphs are several bytes long and std::string's fill
// constructor repeats a single char. A count of zero or less gives an empty string.
std::string Times(std::string_view glyph, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += glyph;
  return out;
}

TEST_F(GaugeTest, CreditsBarCellsAndColours) {
  const std::string success = Fg(0, 255, 163);
  const std::string warning = Fg(255, 184, 108);
  const std::string error = Fg(255, 92, 122);
  const std::string subtle = Fg(59, 66, 82);
  const std::string muted = Fg(139, 148, 158);
  const std::string reset(kReset);
  struct Case {
    const char* name;
    std::int64_t used, total;
    std::string want;
  };
  // Cells are rounded and clamped, but the colour follows the exact share: 79 % of 20 cells is
  // 15.8 and fills 16, as 80 % does, yet only 80 % turns to the warning colour. The counts beside
  // the bar are never clamped, so 150 and -5 appear as they are. A part without cells writes no
  // escape sequence either.
  const Case cases[] = {
      {"no total", 0, 0, muted + "—" + reset},
      {"80 % is a warning", 80, 100,
       warning + Times("▰", 16) + reset + subtle + Times("▱", 4) + reset + " " + muted + "80 / 100" + reset},
      {"79 % rounds to 16 cells, still fine", 79, 100,
       success + Times("▰", 16) + reset + subtle + Times("▱", 4) + reset + " " + muted + "79 / 100" + reset},
      {"over the total is full and shows raw counts", 150, 100,
       error + Times("▰", 20) + reset + " " + muted + "150 / 100" + reset},
      {"negative used is empty", -5, 100, subtle + Times("▱", 20) + reset + " " + muted + "-5 / 100" + reset},
      {"compact counts", 12'345, 2'000'000, subtle + Times("▱", 20) + reset + " " + muted + "12.3k / 2M" + reset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CreditsBar(c.used, c.total, 20, s_), c.want);
  }
  // Ten cells, one space and the six characters of "3 / 10"; escape sequences take no width.
  EXPECT_EQ(style::StringWidth(CreditsBar(3, 10, 10, s_)), 10 + 1 + 6);
}

TEST(Compact, ShortForms) {
  struct Case {
    std::int64_t n;
    const char* want;
  };
  // One decimal, with a trailing .0 dropped. The results match printf's %.1f: 1.25 is exact in
  // binary and goes to the even 1.2, while 1.35 and 1.05 are stored slightly high and go up. The
  // unit is chosen before rounding, so 999'999 stays in thousands as 1000k. Negative numbers are
  // not shortened.
  const Case cases[] = {
      {0, "0"},          {999, "999"},       {1'000, "1k"},     {1'250, "1.2k"},         {1'350, "1.4k"},
      {12'345, "12.3k"}, {999'999, "1000k"}, {1'000'000, "1M"}, {1'500'000, "1.5M"},     {2'000'000, "2M"},
      {-5'000, "-5000"}, {-1, "-1"},         {1'050, "1.1k"},   {123'456'789, "123.5M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(Compact(c.n), c.want);
  }
}

TEST(ShortPath, HomeBecomesTildeAndLongPathsKeepTheirEnd) {
  const std::string_view home = "/home/ann";
  struct Case {
    const char* name;
    std::string path;
    int max;
    std::string want;
  };
  // Five characters plus 38 make 43. Cutting to 42 drops two from the front, because the ellipsis
  // takes one place itself.
  const std::string long43 = "/srv/" + std::string(38, 'x');
  // The tilde goes in first and the cut comes after, so "~/projects/dovrel" at 8 becomes
  // "…/dovrel". Home matches only at a folder boundary, which keeps /home/annex out, and a path
  // that climbs out through .. is left as written.
  const Case cases[] = {
      {"home itself", "/home/ann", 42, "~"},
      {"home with a slash", "/home/ann/", 42, "~"},
      {"inside home", "/home/ann/src/dovrel", 42, "~/src/dovrel"},
      {"neighbour is not inside", "/home/annex/src", 42, "/home/annex/src"},
      {"dot-dot out of home", "/home/ann/../bob", 42, "/home/ann/../bob"},
      {"elsewhere", "/etc", 42, "/etc"},
      {"relative stays", "src/dovrel", 42, "src/dovrel"},
      {"43 characters cut to 42", long43, 42, "…" + long43.substr(2)},
      {"exactly max", long43, 43, long43},
      {"counts characters, not bytes", "/srv/日本語/ファイル", 6, "…/ファイル"},
      {"shortened after the tilde", "/home/ann/projects/dovrel", 8, "…/dovrel"},
      {"max one", "/etc", 1, "…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShortPath(c.path, c.max, home), c.want);
  }
  // Without a known home folder nothing is replaced by a tilde.
  EXPECT_EQ(ShortPath("/home/ann/x", 42, std::nullopt), "/home/ann/x");
}

TEST(ShortPath, ReadsTheHomeFolder) {
  const char* old = std::getenv("HOME");
  // Copied before setenv, which may invalidate what getenv returned; afterwards `old` only tells
  // whether HOME was set at all.
  const std::string saved = old ? old : "";
  const std::string home = (std::filesystem::temp_directory_path() / "dovrel-style-home").string();
  ::setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(ShortPath(home + "/work", 50), "~/work");
  if (old) {
    ::setenv("HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

class WelcomeTest : public testing::ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    Use(style::Profile::NoColor);
  }
  // Filled by position: version, handle, plan, model, folder, credits used, credits total, online.
  // Reordering the struct's fields would silently mix up the texts.
  Welcome SignedIn() const { return {"0.3.1", "ann", "pro", "dovrel-large", "/srv/app", 800, 1000, true}; }
  // The card body lines between the border's padding rows, trimmed of the frame.
  static std::vector<std::string> Body(const std::string& card) {
    std::vector<std::string> out;
    for (const std::string& line : Lines(StripEscapes(card))) {
      const size_t open = line.find("│");
      // Skips the top and bottom border and the lines under the card, none of which contain a
      // vertical bar.
      if (open == std::string::npos) continue;
      // Offsets are in bytes, and │ takes three, hence the 3 on both counts.
      std::string inner = line.substr(open + 3, line.rfind("│") - open - 3);
      inner = inner.substr(3);  // left padding
      while (!inner.empty() && inner.back() == ' ') inner.pop_back();
      out.push_back(inner);
    }
    // Drop the padding rows above and below.
    return std::vector<std::string>(out.begin() + 1, out.end() - 1);
  }
  const Styles s_ = NewStyles(false, ThemeByName("dovrel").first);
};

TEST_F(WelcomeTest, SignedInCard) {
  const std::string card = WelcomeCard(s_, SignedIn());
  const std::vector<std::string> body = Body(card);
  // The handle gains an @, the plan is upper-cased, and 800 of 1000 fills 16 of the gauge's 20
  // cells.
  const std::vector<std::string> want = {
      "◆ D O V R E L   v0.3.1", "",
      "▸ operator  @ann",       "▸ model     dovrel-large",
      "▸ plan      PRO",        "▸ credits   ▰▰▰▰▰▰▰▰▰▰▰▰▰▰▰▰▱▱▱▱ 800 / 1k",
      "▸ cwd       /srv/app",
  };
  EXPECT_EQ(body, want);
  const std::vector<std::string> lines = Lines(card);
  EXPECT_EQ(lines[lines.size() - 2].find("What are we building today?") != std::string::npos, true);
  EXPECT_NE(lines.back().find("/ commands  •  @ files  •  F3 models  •  /menu"), std::string::npos);
  // Find_first_not_of returns npos when the line holds nothing but spaces, so this is the padded
  // gap between the card and the question.
  EXPECT_EQ(lines[lines.size() - 3].find_first_not_of(' '), std::string::npos);
  // Everything is centred on the widest piece (the card): all lines equally wide.
  for (const std::string& line : lines) EXPECT_EQ(style::StringWidth(line), style::Width(card));
}

// A long folder, model or handle is cut so the card fits the terminal; with
// room to spare nothing changes.
TEST_F(WelcomeTest, CardFitsTheTerminal) {
  Welcome w = SignedIn();
  w.handle = "ann-with-a-rather-long-handle-from-the-service";
  w.model = "a-model-whose-name-goes-on-and-on-for-a-while";
  w.cwd = "/srv/projects/a-folder-deep-down/with-a-long-name/and-more";
  const int unbounded = style::Width(WelcomeCard(s_, w));
  for (const int width : {60, 52}) {  // the credits gauge and the key hints need about 50
    SCOPED_TRACE(width);
    w.width = width;
    const std::string card = WelcomeCard(s_, w);
    EXPECT_LT(style::Width(card), width);
    const std::vector<std::string> body = Body(card);
    // Handle and model lose their end, while the folder loses its start, so its last part stays
    // readable.
    EXPECT_TRUE(body[2].ends_with("…")) << body[2];
    EXPECT_TRUE(body[3].starts_with("▸ model     a-model-")) << body[3];
    EXPECT_TRUE(body[6].find("…") != std::string::npos && body[6].ends_with("and-more")) << body[6];
  }
  Welcome roomy = w;
  roomy.width = unbounded + 2;  // the icon may take two cells
  w.width = 0;
  // A width of 0 means no limit; a terminal wide enough must give the identical card.
  EXPECT_EQ(WelcomeCard(s_, roomy), WelcomeCard(s_, w));
}

TEST_F(WelcomeTest, GuestCardEndsWithSignInHint) {
  const std::vector<std::string> body = Body(WelcomeCard(s_, {"0.3.1", "", "", "m", "/srv", 0, 0, true}));
  // Seven rows as for an account, then a blank one and the hint. ASSERT stops here on a shorter
  // card, before the indexing below could run past its end.
  ASSERT_EQ(body.size(), 9u);
  EXPECT_EQ(body[2], "▸ operator  guest");
  EXPECT_EQ(body[4], "▸ plan      —");
  EXPECT_EQ(body[5], "▸ credits   sign in to sync usage");
  EXPECT_EQ(body[7], "");
  EXPECT_EQ(body[8], "run dovrel login to connect your account");
}

TEST_F(WelcomeTest, AnOfflineGuestCardHasNoSignInHint) {
  // Offline the account could not be fetched, so "guest" is not known to be true.
  const std::vector<std::string> body = Body(WelcomeCard(s_, {"0.3.1", "", "", "m", "/srv", 0, 0, false}));
  ASSERT_EQ(body.size(), 7u);
  for (const std::string& line : body) EXPECT_EQ(line.find("dovrel login"), std::string::npos) << line;
}

// The handle and plan already known stay on the card; only the gauge gives way to "offline", even
// though credit counts are present.
TEST_F(WelcomeTest, OfflineKeepsTheAccountRows) {
  Welcome w = SignedIn();
  w.online = false;
  const std::vector<std::string> body = Body(WelcomeCard(s_, w));
  ASSERT_EQ(body.size(), 7u);
  EXPECT_EQ(body[2], "▸ operator  @ann");
  EXPECT_EQ(body[4], "▸ plan      PRO");
  EXPECT_EQ(body[5], "▸ credits   offline");
}

TEST_F(WelcomeTest, ServiceTextsCannotDriveTheTerminal) {
  // With colour on, the card has escape sequences of its own, so the checks look for the
  // particular ones put into the texts instead of any escape character.
  Use(style::Profile::TrueColor);
  Welcome w = SignedIn();
  // As raw output this would set the window title, and the plan's sequence below would clear the
  // screen. Control characters have to come out as visible symbols: ␛ for escape, ␇ for the bell.
  w.handle = "ann\x1b]0;owned\a";
  w.plan = "pro\x1b[2J";
  // A raw newline would split the row and let the rest pose as a line of its own; it must show as
  // ␊.
  w.model = "m\nfake line";
  const std::string card = WelcomeCard(s_, w);
  EXPECT_EQ(card.find("\x1b]"), std::string::npos);
  EXPECT_EQ(card.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(card.find('\a'), std::string::npos);
  EXPECT_NE(card.find("@ann␛]0;owned␇"), std::string::npos);
  EXPECT_NE(card.find("m␊fake line"), std::string::npos);
}

TEST_F(WelcomeTest, ColoursOfTheRows) {
  Use(style::Profile::TrueColor);
  const std::string card = WelcomeCard(s_, SignedIn());
  const std::string reset(kReset);
  // Marker, label and value are coloured separately, and the padding that brings labels to ten
  // columns stays plain.
  EXPECT_NE(card.find(Fg(123, 97, 255) + "▸" + reset + " " + Fg(139, 148, 158) + "operator" + reset + "  " +
                      Fg(230, 237, 243) + "@ann" + reset),
            std::string::npos);
  EXPECT_NE(card.find("\x1b[1;38;2;255;60;172mPRO" + reset), std::string::npos);  // bold accent
  EXPECT_NE(card.find(Fg(0, 255, 163) + "dovrel-large" + reset), std::string::npos);
  EXPECT_NE(card.find("\x1b[1;38;2;230;237;243mWhat are we building today?" + reset), std::string::npos);
  // The product name: bold, first letter GradStart, last letter GradEnd.
  EXPECT_NE(card.find("\x1b[1m" + Fg(0, 255, 163) + "D" + reset + "\x1b[1m"), std::string::npos);
  // A reset ends bold along with the colour, which is why the check above expects bold to be
  // opened again right after the D.
  EXPECT_NE(card.find(Fg(123, 97, 255) + "L" + reset), std::string::npos);
}

}  // namespace
}  // namespace dovrel::ui
