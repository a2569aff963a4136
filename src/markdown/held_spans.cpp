/*
 * Finds how much of a streamed text's last line can be shown now without exposing the raw marks of
 * a span that may still close. It first rules out lines where marks mean nothing (finished, fenced
 * or indented ones), then walks the line, recording where code, links, brackets and emphasis open
 * and dropping them as they close. The earliest opener still left is the answer, as an offset into
 * the whole text.
 */
#include "markdown/held_spans.hpp"

#include <algorithm>
#include <vector>

namespace dovrel::markdown {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes from 0x80 up count as letters, so a "_" next to an accented letter is inside a word; the
// cast is needed because char may be signed.
bool Alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         static_cast<unsigned char>(c) >= 0x80;
}

constexpr std::size_t kNone = std::string_view::npos;

// The mark of a fence line (up to three blanks, then three or more "`" or
// "~"), or 0 when the line is none.
char FenceOf(std::string_view line) {
  const std::size_t at = line.find_first_not_of(' ');
  if (at == kNone || at > 3) return 0;
  const char mark = line[at];
  if (mark != '`' && mark != '~') return 0;
  const std::size_t run = line.find_first_not_of(mark, at);
  return (run == kNone ? line.size() : run) - at >= 3 ? mark : 0;
}

// Whether the lines before `end` leave a fenced code block open.
bool InFence(std::string_view text, std::size_t end) {
  char open = 0;
  for (std::size_t line = 0; line < end;) {
    const std::size_t next = std::min(text.find('\n', line), end);
    const char mark = FenceOf(text.substr(line, next - line));
    // A fence of the other mark inside an open block is content: "~~~" does not close "```".
    if (mark != 0 && (open == 0 || open == mark)) open = open == 0 ? mark : 0;
    line = next + 1;
  }
  return open != 0;
}

// The length of the run of `c` starting at `at`.
std::size_t RunAt(std::string_view s, std::size_t at) {
  const std::size_t end = s.find_first_not_of(s[at], at);
  return (end == std::string_view::npos ? s.size() : end) - at;
}

}  // namespace

std::size_t UnclosedSpanStart(std::string_view text) {
  if (text.empty() || text.back() == '\n') return text.size();
  const std::size_t start = text.rfind('\n') == kNone ? 0 : text.rfind('\n') + 1;
  const std::string_view line = text.substr(start);
  if (line.starts_with("    ") || line.starts_with('\t') || FenceOf(line) != 0 || InFence(text, start)) {
    return text.size();
  }
  std::vector<std::size_t> brackets;                   // "[" not closed yet
  std::size_t link = kNone;                            // "[…](" waiting for ")"
  std::size_t code = kNone;                            // a backtick run not closed
  std::vector<std::pair<char, std::size_t>> emphasis;  // opening runs not closed yet
  for (std::size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (c == '\\') {
      i += 2;
      continue;
    }
    if (c == '`') {
      const std::size_t run = RunAt(line, i);
      std::size_t j = i + run;
      bool closed = false;
      while (j < line.size() && !closed) {
        // Whole runs are compared: in "`a``b`" the double run is stepped over and the last single
        // one closes.
        const std::size_t r = line[j] == '`' ? RunAt(line, j) : 1;
        closed = line[j] == '`' && r == run;
        j += r;
      }
      if (!closed) {  // code not closed on this line yet: nothing after it counts
        code = i;
        break;
      }
      i = j;
      continue;
    }
    if (c == '*' || c == '_') {
      const std::size_t run = RunAt(line, i);
      const char before = i > 0 ? line[i - 1] : ' ';
      const char after = i + run < line.size() ? line[i + run] : ' ';
      // In "snake_case" the "_" has letters on both sides, so it neither opens nor closes.
      const bool opens = !Blank(after) && !(c == '_' && Alnum(before));
      const bool closes = !Blank(before) && !(c == '_' && Alnum(after));
      const auto same = std::find_if(emphasis.rbegin(), emphasis.rend(), [&](const auto& e) { return e.first == c; });
      if (closes && same != emphasis.rend()) {
        // next(same).base() is the opener itself; runs opened after it go too, so "*a _b*" leaves
        // nothing held.
        emphasis.erase(std::next(same).base(), emphasis.end());
      } else if (opens) {
        emphasis.emplace_back(c, i);
      }
      i += run;
      continue;
    }
    if (c == '[') brackets.push_back(i);
    if (c == ']' && !brackets.empty()) {
      if (i + 1 < line.size() && line[i + 1] == '(') link = brackets.back();
      brackets.pop_back();
    }
    if (c == ')') link = kNone;
    ++i;
  }
  // Openers are recorded left to right, so front() is the earliest, and kNone is the largest
  // size_t and never wins over a real position. "see [docs](http" is held from 4.
  std::size_t held = std::min(line.size(), code);
  if (!brackets.empty()) held = std::min(held, brackets.front());
  held = std::min(held, link);
  if (!emphasis.empty()) held = std::min(held, emphasis.front().second);
  return start + held;
}

}  // namespace dovrel::markdown
