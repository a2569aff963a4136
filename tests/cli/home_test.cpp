#include "cli/home.hpp"

#include <gtest/gtest.h>

#include "style/style.hpp"

namespace dovrel::cli {
namespace {

api::Model model(std::string alias, bool allowed, bool available) {
  api::Model m;
  m.Alias = std::move(alias);
  m.Allowed = allowed;
  m.Available = available;
  return m;
}

TEST(PickModel, PrefersTheWantedModelThenTheFirstUsable) {
  const std::vector<api::Model> catalogue = {
      model("deepseek-reasoner", false, true), model("qwen-coder", true, false),
      model("deepseek-chat", true, true), model("kimi-k2", true, true)};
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
      {"nothing usable", "kimi-k2", {model("a", false, true), model("b", true, false)}, "kimi-k2"},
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
  EXPECT_EQ(centered(card60, 80), std::string(9, ' ') + card60 + std::string(10, ' '));

  // Shorter lines are padded to the paragraph's width, and the block moves as a whole.
  EXPECT_EQ(centered("abcd\nab", 11), "   abcd   \n   ab     ");

  // Paragraphs are measured one by one and joined with one blank line.
  EXPECT_EQ(centered("ab\n\nabcdef", 11), "    ab    \n\n  abcdef  ");
}

TEST(Centered, FallsBackToATwoColumnMargin) {
  const std::string card100(100, '#');
  EXPECT_EQ(centered(card100, 80), "  " + card100);
  EXPECT_EQ(centered(std::string(80, '#'), 80), "  " + std::string(80, '#'));  // as wide as the terminal
  EXPECT_EQ(centered("abcd\nab", std::nullopt), "  abcd\n  ab  ");           // width unknown
  // Only the paragraph that does not fit gets the margin.
  EXPECT_EQ(centered(std::string(12, '#') + "\n\nab", 11), "  " + std::string(12, '#') + "\n\n    ab    ");
}

TEST(Centered, MeasuresDisplayWidthNotBytes) {
  const std::string styled = "\x1b[1m" + std::string("é─") + "\x1b[0m";  // two columns, many bytes
  const std::string out = centered(styled, 7);
  EXPECT_EQ(style::StringWidth(out), 6);
  EXPECT_TRUE(out.starts_with("  \x1b[1m"));
}

}  // namespace
}  // namespace dovrel::cli
