/*
 * Builds the label that stands for a paste: its numbered name, then a line count, or a code point
 * count when there is at most one line.
 */
#include "widget/paste.hpp"

#include <algorithm>

#include "widget/layout.hpp"

namespace dovrel::widget {

std::string PastedText::Name() const { return "pasted text #" + std::to_string(number); }

std::string PastedText::Label() const {
  const std::size_t lines = CountLines(text);
  const std::string measure = lines > 1 ? Grouped(lines) + " lines" : Grouped(CodePoints(text)) + " chars";
  return "[" + Name() + " · " + measure + "]";
}

std::size_t CountLines(std::string_view text) {
  if (text.empty()) return 0;
  const auto breaks = static_cast<std::size_t>(std::ranges::count(text, '\n'));
  // "a\nb" and "a\nb\n" both count as two lines.
  return text.back() == '\n' ? breaks : breaks + 1;
}

std::string Grouped(std::size_t n) {
  std::string digits = std::to_string(n);
  // Going from the right keeps later positions valid: 1234567 gets commas at 4, then at 1.
  // Stopping above 0 avoids a leading comma in 153600.
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

}  // namespace dovrel::widget
