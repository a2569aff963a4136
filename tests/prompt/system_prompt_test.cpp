/*
 * Checks the text that SystemPrompt builds from a model name and a working directory. The tests
 * split it with Lines and address lines by zero-based index, so a line added to the prompt shifts
 * the numbers they rely on. They cover where the inputs and the OS name appear, the order of the
 * sections, and inputs with characters that a formatter would interpret.
 */
#include "prompt/system_prompt.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os_name.hpp"

namespace dovrel::prompt {
namespace {

// Keeps empty pieces, so blank lines hold their index: "a\n\nb" gives "a", "", "b". Empty text
// gives one empty string, so front() and back() are valid on any result.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const auto end = text.find('\n', start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

TEST(SystemPromptTest, SecondLineAndBothSentencesNameTheInputs) {
  const auto l = Lines(SystemPrompt("deepseek-chat", R"(C:\src\app)"));
  // An assertion that stops the test, because l[1] below would read past the end of a shorter
  // result.
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[1], std::string(R"(Working directory: C:\src\app. OS: )") + std::string(platform::kOSName) + ".");
  EXPECT_NE(l.front().find("Dovrel"), std::string::npos);
  EXPECT_NE(l.front().find("deepseek-chat"), std::string::npos);
  EXPECT_NE(l.back().find("Dovrel"), std::string::npos);
  EXPECT_NE(l.back().find("deepseek-chat"), std::string::npos);
}

TEST(SystemPromptTest, SectionsInOrderWithTheirLines) {
  const auto l = Lines(SystemPrompt("m", "/w"));
  // Intro (2 lines), blank, heading + 3 lines, blank, heading + 7 rules,
  // blank, heading + 2 bullets + the closing line: 21 lines.
  ASSERT_EQ(l.size(), 21u);
  EXPECT_EQ(l[2], "");
  EXPECT_EQ(l[3], "# What you can see");
  for (int i = 4; i <= 6; ++i) {
    EXPECT_FALSE(l[i].empty() || l[i].starts_with("- ") || l[i].starts_with("#")) << l[i];
  }
  EXPECT_NE(l[5].find("--- file: path ---"), std::string::npos);
  EXPECT_EQ(l[7], "");
  EXPECT_EQ(l[8], "# How to answer");
  for (int i = 9; i <= 15; ++i) EXPECT_TRUE(l[i].starts_with("- ")) << l[i];
  EXPECT_EQ(l[16], "");
  EXPECT_EQ(l[17], "# Style");
  EXPECT_TRUE(l[18].starts_with("- "));
  EXPECT_TRUE(l[19].starts_with("- "));
  // Index 13 is the fifth of the seven rules at 9 to 15.
  EXPECT_NE(l[13].find("PowerShell on Windows"), std::string::npos);
}

TEST(SystemPromptTest, InputsAreInsertedAsPlainText) {
  struct Case {
    const char* model;
    const char* cwd;
  } cases[] = {
      {"deepseek-chat", "/home/a/100% done"},
      {"deepseek-chat", R"(C:\Users\"quoted"\%s\%d)"},
      {"m%s", "/tmp/{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cwd);
    const std::string prompt = SystemPrompt(c.model, c.cwd);
    const auto l = Lines(prompt);
    EXPECT_EQ(l[1], std::string("Working directory: ") + c.cwd + ". OS: " + std::string(platform::kOSName) + ".");
    EXPECT_TRUE(l.back().ends_with(std::string(c.model) + "."));
    EXPECT_NE(prompt.back(), '\n');
  }
}

}  // namespace
}  // namespace dovrel::prompt
