#include "cli/home.hpp"

#include <gtest/gtest.h>

#include <ranges>

#include "style/style.hpp"
#include "ui/styles.hpp"

namespace dovrel::cli {
namespace {

api::Model Model(std::string alias, bool allowed, bool available) {
  api::Model m;
  m.alias = std::move(alias);
  m.allowed = allowed;
  m.available = available;
  return m;
}

TEST(PickModel, PrefersTheWantedModelThenTheFirstUsable) {
  const std::vector<api::Model> catalogue = {Model("deepseek-reasoner", false, true), Model("qwen-coder", true, false),
                                             Model("deepseek-chat", true, true), Model("kimi-k2", true, true)};
  struct Case {
    const char* name;
    std::string wanted;
    std::vector<api::Model> catalogue;
    std::string want;
  } cases[] = {
      {"wanted and usable", "kimi-k2", catalogue, "kimi-k2"},
      {"not allowed by the plan", "deepseek-reasoner", catalogue, "deepseek-chat"},
      {"not available", "qwen-coder", catalogue, "deepseek-chat"},
      {"not in the catalogue", "gpt-x", catalogue, "deepseek-chat"},
      {"exact match only", "KIMI-K2", catalogue, "deepseek-chat"},
      {"nothing usable", "kimi-k2", {Model("a", false, true), Model("b", true, false)}, "kimi-k2"},
      {"catalogue fetch failed", "deepseek-reasoner", {}, "deepseek-reasoner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PickModel(c.wanted, c.catalogue), c.want);
  }
}

TEST(Centered, CentresEachParagraphWithinOneColumnLessThanTheTerminal) {
  const std::string card60(60, '#');
  // 79 usable columns, 19 to spare: 9 before, 10 after.
  EXPECT_EQ(Centered(card60, 80), std::string(9, ' ') + card60 + std::string(10, ' '));

  // Shorter lines are padded to the paragraph's width, and the block moves as a whole.
  EXPECT_EQ(Centered("abcd\nab", 11), "   abcd   \n   ab     ");

  // Paragraphs are measured one by one and joined with one blank line.
  EXPECT_EQ(Centered("ab\n\nabcdef", 11), "    ab    \n\n  abcdef  ");
}

TEST(Centered, FallsBackToATwoColumnMarginCutShortOfTheEdge) {
  const std::string card100(100, '#');
  // 79 columns at most: a line that wrapped, or filled the last column
  // before its line break, would show as an extra line.
  EXPECT_EQ(Centered(card100, 80), "  " + std::string(77, '#'));
  EXPECT_EQ(Centered(std::string(80, '#'), 80), "  " + std::string(77, '#'));  // as wide as the terminal
  EXPECT_EQ(Centered("abcd\nab", std::nullopt), "  abcd\n  ab  ");             // width unknown: nothing to cut
  // Only the paragraph that does not fit gets the margin.
  EXPECT_EQ(Centered(std::string(12, '#') + "\n\nab", 11), "  " + std::string(8, '#') + "\n\n    ab    ");
  for (const int width : {1, 2, 3}) EXPECT_LE(style::StringWidth(Centered("abcdef", width)), std::max(width - 1, 0));
}

TEST(FitBootValues, EveryStepLineFitsSixtyColumns) {
  const std::vector<intro::Step> steps = {{"establishing secure uplink", {}},
                                          {"loading neural cores", {}},
                                          {"a label far longer than the leader dots ever reach", {}}};
  const std::vector<intro::Result> results = {{"127.0.0.1:32797", intro::StatusOK},
                                              {"deepseek-chat · deepseek-reasoner · kimi-k2", intro::StatusOK},
                                              {"x", intro::StatusOK}};
  const auto fitted = FitBootValues(results, steps, 60);
  EXPECT_EQ(fitted[0].value, "127.0.0.1:32797");  // 44 + 15 = 59 columns: fits as it is
  EXPECT_EQ(fitted[1].value, "deepseek-chat …");
  EXPECT_EQ(fitted[2].value, "");  // no room left at all
  const std::string summary = intro::Static("tag", steps, fitted, ui::NewStyles(false, MustTheme("dovrel")));
  for (const std::string_view line : std::views::split(summary, '\n') | std::views::transform([](auto r) {
                                       return std::string_view(r.begin(), r.end());
                                     })) {
    if (line.find("....") != std::string_view::npos) {
      EXPECT_LE(style::StringWidth(line), 59) << line;
    }
  }
  EXPECT_EQ(FitBootValues(results, steps, std::nullopt)[1].value, results[1].value);  // not a terminal: whole
}

TEST(Centered, MeasuresDisplayWidthNotBytes) {
  const std::string styled = "\x1b[1m" + std::string("é─") + "\x1b[0m";  // two columns, many bytes
  const std::string out = Centered(styled, 7);
  EXPECT_EQ(style::StringWidth(out), 6);
  EXPECT_TRUE(out.starts_with("  \x1b[1m"));
}

}  // namespace
}  // namespace dovrel::cli
