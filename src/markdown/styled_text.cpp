#include "markdown/styled_text.hpp"

#include <algorithm>

#include "markdown/text_chars.hpp"
#include "style/style.hpp"

namespace dovrel::markdown {
namespace {

constexpr std::size_t kFirstText = 128;  // bytes a styled text makes room for at first
constexpr std::size_t kFirstRuns = 8;

}  // namespace

void StyledText::Append(std::string_view text, Look look) {
  if (text.empty()) return;
  if (runs_.empty()) runs_.reserve(kFirstRuns);  // a text has a few looks: grow once, not step by step
  if (text_.size() + text.size() > text_.capacity() && text_.capacity() < kFirstText) {
    text_.reserve(std::max(text_.size() + text.size(), kFirstText));  // past the short-string room: a line or two
  }
  text_ += text;
  const auto end = static_cast<std::uint32_t>(text_.size());
  if (!runs_.empty() && runs_.back().look == look) {
    runs_.back().end = end;
  } else {
    runs_.push_back(Run{end, look});
  }
}

void StyledText::Emit(std::size_t begin, std::size_t end, const Ink& ink, std::string& out) const {
  const auto first =
      std::upper_bound(runs_.begin(), runs_.end(), begin, [](std::size_t pos, const Run& r) { return pos < r.end; });
  // Measured first, then written in one step: a line is a handful of runs,
  // each an opening sequence, text and a reset, and appending them one by
  // one costs more than copying them.
  std::size_t size = 0;
  auto last = first;
  for (std::size_t pos = begin; pos < end && last != runs_.end(); ++last) {
    const std::size_t stop = std::min<std::size_t>(end, last->end);
    const std::size_t open = ink.Open(last->look).size();
    size += open + (stop - pos) + (open != 0 ? style::kReset.size() : 0);
    pos = stop;
  }
  const std::size_t at = out.size();
  out.resize_and_overwrite(at + size, [&](char* data, std::size_t) {
    char* to = data + at;
    std::size_t pos = begin;
    for (auto run = first; run != last; ++run) {
      const std::size_t stop = std::min<std::size_t>(end, run->end);
      const std::string& open = ink.Open(run->look);
      to = std::copy(open.begin(), open.end(), to);
      to = std::copy(text_.begin() + static_cast<std::ptrdiff_t>(pos),
                     text_.begin() + static_cast<std::ptrdiff_t>(stop), to);
      if (!open.empty()) to = std::copy(style::kReset.begin(), style::kReset.end(), to);
      pos = stop;
    }
    return at + size;
  });
}

void StyledText::EmitSpans(const std::vector<Span>& spans, const Ink& ink, Lines& out, std::size_t offset) const {
  for (const Span& span : spans) {
    Emit(offset + span.begin, offset + span.end, ink, out.Begin());
    out.End(span.width);
  }
}

void Lines::Append(const Lines& other, std::size_t first) {
  for (std::size_t i = first; i < other.Size(); ++i) Add(other.Text(i), other.Width(i));
}

int CellWidth(std::string_view plain) {
  return IsPlainAscii(plain) ? static_cast<int>(plain.size()) : style::StringWidth(plain);
}

std::size_t FitCells(std::string_view plain, int cells) {
  if (plain.empty()) return 0;
  const auto want = static_cast<std::size_t>(std::max(cells, 1));
  // Printable ASCII up to one byte past the cut: one cell per byte, and the
  // next character cannot be a combining mark glued to the last one.
  if (IsPlainAscii(plain.substr(0, want + 1))) return std::min(plain.size(), want);
  std::size_t fit = style::Truncate(plain, cells).size();
  if (fit == 0) fit = style::Truncate(plain, 2).size();  // one wide character on a 1-cell line
  return fit == 0 ? 1 : fit;
}

int LongestWord(std::string_view plain) {
  int longest = 0;
  std::size_t pos = 0;
  while (pos < plain.size()) {
    const std::size_t end = std::min(plain.find_first_of(" \n", pos), plain.size());
    longest = std::max(longest, CellWidth(plain.substr(pos, end - pos)));
    pos = end + 1;
  }
  return longest;
}

int WidestCharacter(std::string_view plain) {
  if (IsPlainAscii(plain)) return plain.empty() ? 0 : 1;
  int widest = 0;
  while (!plain.empty()) {
    const std::size_t one = FitCells(plain, 1);
    widest = std::max(widest, CellWidth(plain.substr(0, one)));
    plain.remove_prefix(one);
  }
  return widest;
}

void BreakWords(std::string_view plain, int width, std::vector<Span>& spans) {
  width = std::max(width, 1);
  spans.clear();
  // Prose is nearly always printable ASCII with perhaps a hard break: then
  // a word's width is its length, and no word needs measuring.
  const bool ascii = IsPlainAscii(plain, /*line_break=*/true);
  Span line;
  bool open = false;  // a line has content
  std::size_t pos = 0;
  while (pos < plain.size()) {
    const char c = plain[pos];
    if (c == '\n') {
      spans.push_back(open ? line : Span{pos, pos, 0});
      open = false;
      ++pos;
      continue;
    }
    if (c == ' ') {
      ++pos;
      continue;
    }
    if (ascii) {
      // A word starts where the line so far could not take it: the line
      // that starts here ends at its last word end within the width.
      if (open) spans.push_back(line);
      const std::size_t limit = std::min(pos + static_cast<std::size_t>(width), plain.size());
      const std::string_view room = plain.substr(pos, limit - pos);
      std::size_t end = room.find('\n');
      if (end == std::string_view::npos) {
        const bool word_ends = limit == plain.size() || plain[limit] == ' ' || plain[limit] == '\n';
        end = word_ends ? room.size() : room.rfind(' ');
      }
      if (end == std::string_view::npos) {  // a word longer than the line: cut at its end
        spans.push_back(Span{pos, limit, width});
        pos = limit;
        open = false;
        continue;
      }
      while (room[end - 1] == ' ') --end;
      line = Span{pos, pos + end, static_cast<int>(end)};
      open = true;
      pos += end;
      continue;
    }
    std::size_t word_begin = pos;
    while (pos < plain.size() && plain[pos] != ' ' && plain[pos] != '\n') ++pos;
    int word_width = CellWidth(plain.substr(word_begin, pos - word_begin));
    if (open) {
      const int gap = static_cast<int>(word_begin - line.end);
      if (line.width + gap + word_width <= width) {
        line.end = pos;
        line.width += gap + word_width;
        continue;
      }
      spans.push_back(line);
    }
    if (word_width > width) {  // a word longer than a line is cut where each line ends
      for (;;) {
        const std::string_view rest = plain.substr(word_begin, pos - word_begin);
        const std::size_t fit = FitCells(rest, width);
        if (fit >= rest.size()) break;
        spans.push_back(Span{word_begin, word_begin + fit, CellWidth(rest.substr(0, fit))});
        word_begin += fit;
      }
      word_width = CellWidth(plain.substr(word_begin, pos - word_begin));
    }
    line = Span{word_begin, pos, word_width};
    open = word_begin < pos;
  }
  if (open) spans.push_back(line);
}

void BreakCells(std::string_view plain, int width, std::vector<Span>& spans) {
  spans.clear();
  std::size_t begin = 0;
  for (;;) {
    const std::string_view rest = plain.substr(begin);
    const std::size_t fit = FitCells(rest, width);
    if (fit >= rest.size()) {
      spans.push_back(Span{begin, plain.size(), CellWidth(rest)});
      return;
    }
    spans.push_back(Span{begin, begin + fit, CellWidth(rest.substr(0, fit))});
    begin += fit;
  }
}

void AppendRepeated(std::string& out, std::string_view text, int n) {
  if (n <= 0) return;
  out.reserve(out.size() + text.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += text;
}

}  // namespace dovrel::markdown
