// Choosing the answers' background: the setting first, then the terminal's
// answer, then $COLORFGBG, then dark.
#include "ui/background.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace dovrel::ui {
namespace {

// Each row pairs a setting with a scripted terminal, so no real terminal is queried. In $COLORFGBG
// the last field decides: "0;15" and "0;default;7" come out light, "15;0" dark, and "white", which
// holds no number, falls through to dark.
TEST(ChooseBackground, SettingThenTerminalThenEnvironmentThenDark) {
  const auto white = [] { return std::optional<std::string>("#FAFAFA"); };
  const auto black = [] { return std::optional<std::string>("#000000"); };
  // An empty optional stands for a terminal that gives no reply, which is what lets the
  // environment have its say.
  const auto silent = [] { return std::optional<std::string>(); };
  struct Case {
    const char* name;
    std::string_view setting;
    // The lambdas have distinct types; std::function lets them share one table.
    std::function<std::optional<std::string>()> terminal;
    std::optional<std::string> colorfgbg;
    Background want;
  };
  const Case cases[] = {
      {"a light terminal", "auto", white, std::nullopt, Background::Light},
      {"a dark terminal", "auto", black, std::nullopt, Background::Dark},
      {"the terminal outranks the environment", "auto", black, "0;15", Background::Dark},
      {"no answer: the environment's light", "auto", silent, "0;15", Background::Light},
      {"no answer: the environment's grey 7", "auto", silent, "0;default;7", Background::Light},
      {"no answer: the environment's dark", "auto", silent, "15;0", Background::Dark},
      {"no answer, nothing else: dark", "auto", silent, std::nullopt, Background::Dark},
      {"no answer, garbled environment: dark", "auto", silent, "white", Background::Dark},
      {"forced dark on a light terminal", "dark", white, "0;15", Background::Dark},
      {"forced light on a dark terminal", "light", black, std::nullopt, Background::Light},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseBackground(c.setting, c.terminal, c.colorfgbg), c.want);
  }
}

TEST(ChooseBackground, ForcedSettingNeverAsksTheTerminal) {
  // Captured by reference, so the count carries over from call to call: two forced settings leave
  // it at 0, and the one "auto" call then brings it to exactly 1.
  int asked = 0;
  const auto counting = [&] {
    ++asked;
    return std::optional<std::string>("#FFFFFF");
  };
  ChooseBackground("dark", counting, std::nullopt);
  ChooseBackground("light", counting, std::nullopt);
  EXPECT_EQ(asked, 0);
  ChooseBackground("auto", counting, std::nullopt);
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace dovrel::ui
