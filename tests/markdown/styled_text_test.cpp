#include "markdown/styled_text.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::markdown {
namespace {

// Greedy wrapping one word at a time, a cell per byte: what BreakWords
// does with plain ASCII, found its own faster way.
std::vector<Span> WordByWord(std::string_view text, int width) {
  std::vector<Span> lines;
  Span line;
  bool open = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == '\n') {
      lines.push_back(open ? line : Span{pos, pos, 0});
      open = false;
      ++pos;
      continue;
    }
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    std::size_t begin = pos;
    while (pos < text.size() && text[pos] != ' ' && text[pos] != '\n') ++pos;
    if (open && static_cast<int>(pos - line.begin) <= width) {
      line = Span{line.begin, pos, static_cast<int>(pos - line.begin)};
      continue;
    }
    if (open) lines.push_back(line);
    for (; static_cast<int>(pos - begin) > width; begin += static_cast<std::size_t>(width)) {
      lines.push_back(Span{begin, begin + static_cast<std::size_t>(width), width});
    }
    line = Span{begin, pos, static_cast<int>(pos - begin)};
    open = true;
  }
  if (open) lines.push_back(line);
  return lines;
}

std::string Describe(const std::vector<Span>& spans) {
  std::string out;
  for (const Span& s : spans)
    out += "[" + std::to_string(s.begin) + "," + std::to_string(s.end) + ")" + std::to_string(s.width) + " ";
  return out;
}

// Words of every length up to past the width, runs of spaces, hard and
// blank lines, spaces before a break and at either end, at widths from one
// cell up.
TEST(BreakWords, PlainTextWrapsWordByWord) {
  std::mt19937 random(20261220);
  constexpr std::string_view kGaps[] = {" ", " ", " ", "  ", "\n", " \n", "\n\n", "   \n "};
  std::vector<Span> spans;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    if (round % 7 == 0) text += ' ';
    const int words = 1 + static_cast<int>(random() % 12);
    for (int w = 0; w < words; ++w) {
      if (w > 0) text += kGaps[random() % std::size(kGaps)];
      text += std::string(1 + random() % 14, static_cast<char>('a' + w % 26));
    }
    if (round % 5 == 0) text += round % 10 == 0 ? " " : "\n";
    const int width = 1 + static_cast<int>(random() % 16);
    BreakWords(text, width, spans);
    ASSERT_EQ(Describe(spans), Describe(WordByWord(text, width))) << "\"" << text << "\" at width " << width;
  }
}

}  // namespace
}  // namespace dovrel::markdown
