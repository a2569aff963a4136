// The context gauge's arithmetic: what the last usage line counted plus an
// estimate of what came since, the share of the window, the refusal margin.
#include "repl/context_gauge.hpp"

#include <gtest/gtest.h>

#include "style/style.hpp"
#include "ui/theme.hpp"

namespace dovrel::repl {
namespace {

// Each message is `n` single-byte characters, so the estimates can be worked out from the sizes
// alone. Places alternate between user and assistant.
Conversation Chat(std::string id, std::initializer_list<size_t> sizes) {
  Conversation out{.session_id = std::move(id), .model_name = "m", .title = {}, .history = {}};
  for (size_t n : sizes)
    out.history.push_back({out.history.size() % 2 == 0 ? "user" : "assistant", std::string(n, 'x')});
  return out;
}

// Four characters make one token, rounded up. A count is 800 + 100 = 900 tokens for two messages,
// and only later text is added: 41 characters give 11 more, 8 + 12 give 5. If the count does not
// fit, because messages went away or the id differs, everything is estimated again with the 400 of
// the system prompt: (400 + 16) / 4 = 104.
TEST(ContextGaugeTest, EstimateStartsFromTheLastCount) {
  const Conversation counted = Chat("a", {40, 80});
  struct {
    const char* name;
    bool measured;
    Conversation now;
    size_t extra;
    std::int64_t want;
  } cases[] = {
      {"nothing counted: system prompt and all text", false, Chat("a", {40, 80}), 0, (400 + 120) / 4},
      {"counted, nothing since", true, Chat("a", {40, 80}), 0, 900},
      {"counted, a request since", true, Chat("a", {40, 80}), 41, 900 + 11},
      {"counted, a turn since", true, Chat("a", {40, 80, 8, 12}), 0, 900 + 5},
      {"a compaction left fewer messages", true, Chat("a", {16}), 0, (400 + 16) / 4},
      {"another conversation (/new, /sessions)", true, Chat("b", {40, 80, 4, 4}), 0, (400 + 128) / 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ContextGauge g;
    if (c.measured) g.Measured({800, 100, 1, 0, 0}, counted);
    EXPECT_EQ(g.Estimate(c.now, std::string(c.extra, 'y'), 400), c.want);
  }
}

TEST(ContextGaugeTest, AStreamWithoutUsageKeepsTheLastCount) {
  ContextGauge g;
  g.Measured({700, 300, 2, 0, 0}, Chat("a", {4, 4}));
  // An empty usage is no count of zero. The gauge stays at 700 + 300 tokens for two messages,
  // although the conversation now has four.
  g.Measured({}, Chat("a", {4, 4, 4, 4}));
  EXPECT_EQ(g.messages, 2U);
  EXPECT_EQ(g.tokens, 1000);
}

TEST(ContextGaugeTest, WindowPercentAndRefusal) {
  const std::vector<api::Model> catalogue = {
      {"deepseek-chat", "", 128000, 1, "free", true, true},
      {"mystery", "", 0, 1, "free", true, true},
  };
  EXPECT_EQ(ContextWindowOf(catalogue, "deepseek-chat"), 128000);
  EXPECT_EQ(ContextWindowOf(catalogue, "mystery"), std::nullopt) << "no window given: no gauge";
  EXPECT_EQ(ContextWindowOf(catalogue, "unknown"), std::nullopt);
  EXPECT_EQ(ContextWindowOf({}, "deepseek-chat"), std::nullopt);

  // The percentage is cut, not rounded: 799 of 1000 is 79. Refusal compares tokens and starts
  // above 110% of the window, so 1100 passes and 1101 does not, though both read 110. A window of
  // 0 gives 0% and no refusal.
  struct {
    std::int64_t tokens;
    std::int64_t window;
    int percent;
    bool refused;
  } cases[] = {
      {0, 1000, 0, false},      {799, 1000, 79, false},  {800, 1000, 80, false},
      {1100, 1000, 110, false}, {1101, 1000, 110, true}, {5, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tokens << " of " << c.window);
    EXPECT_EQ(ContextPercent(c.tokens, c.window), c.percent);
    EXPECT_EQ(ClearlyExceeds(c.tokens, c.window), c.refused);
  }
}

TEST(ContextGaugeTest, SegmentWarnsFromEightyPercent) {
  // The colour profile is shared by the whole process, so the old one is kept and put back at the
  // end for the tests that follow.
  const style::Profile old = style::CurrentProfile();
  style::SetProfile(style::Profile::TrueColor);
  const ui::Styles s = ui::NewStyles(false, ui::ThemeByName("dovrel").first);
  EXPECT_EQ(GaugeSegment(79, s), s.muted.Render("◔ 79% ctx"));
  EXPECT_EQ(GaugeSegment(80, s), s.warning.Render("◔ 80% ctx"));
  EXPECT_NE(s.muted.Render("x"), s.warning.Render("x")) << "the two styles must differ for this test to mean anything";
  style::SetProfile(old);
}

}  // namespace
}  // namespace dovrel::repl
