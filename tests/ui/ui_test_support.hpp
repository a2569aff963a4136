// Helpers shared by the ui tests: a fixture that pins the colour profile and
// a way to read rendered text without its escape sequences.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "style/style.hpp"

namespace dovrel::ui::testing {

/// Pins the process-wide colour profile for one test and restores it after.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = style::CurrentProfile(); }
  void TearDown() override { style::SetProfile(saved_); }
  void Use(style::Profile p) { style::SetProfile(p); }

 private:
  style::Profile saved_ = style::Profile::NoColor;
};

/// `text` without CSI escape sequences.
inline std::string StripEscapes(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7e)) ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

inline std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    out.emplace_back(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
    if (nl == std::string_view::npos) return out;
    start = nl + 1;
  }
}

/// The true-colour foreground sequence, written out by hand in the tests.
inline std::string Fg(int r, int g, int b) {
  return "\x1b[38;2;" + std::to_string(r) + ";" + std::to_string(g) + ";" + std::to_string(b) + "m";
}

inline constexpr std::string_view kReset = "\x1b[0m";

}  // namespace dovrel::ui::testing
