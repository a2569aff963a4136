#include "runtime/append_only.hpp"

#include <algorithm>

#include "runtime/program.hpp"
#include "style/style.hpp"
#include "style/utf8.hpp"

namespace dovrel::runtime {
namespace {

// Where the escape sequence starting at `text[at]` ends: a CSI at its final
// byte, a string (OSC, APC, DCS) at its terminator, any other after two bytes.
std::size_t SequenceEnd(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size()) return text.size();
  const char kind = text[at + 1];
  if (kind == '[') {
    std::size_t i = at + 2;
    while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7e)) ++i;
    return std::min(i + 1, text.size());
  }
  if (kind == ']' || kind == '_' || kind == 'P') {
    for (std::size_t i = at + 2; i < text.size(); ++i) {
      if (text[i] == '\a') return i + 1;
      if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '\\') return i + 2;
    }
    return text.size();
  }
  return at + 2;
}

// The length of the unit (an escape sequence or one code point) at `at`.
std::size_t UnitLength(std::string_view text, std::size_t at) {
  if (text[at] == '\x1b') return SequenceEnd(text, at) - at;
  utf8proc_int32_t cp = 0;
  const std::size_t n = style::DecodeUtf8(text, at, &cp);
  return n > 0 ? n : 1;
}

// A code point drawn on the cell of the one before it (a combining mark, a
// joiner, a variation selector).
bool JoinsPrevious(std::string_view text, std::size_t at) {
  if (at >= text.size() || static_cast<unsigned char>(text[at]) < 0x80) return false;
  utf8proc_int32_t cp = 0;
  if (style::DecodeUtf8(text, at, &cp) == 0) return false;
  return utf8proc_charwidth(cp) == 0;
}

bool EndsAfterJoiner(std::string_view text, std::size_t at) { return text.substr(0, at).ends_with("\u200d"); }

void AppendText(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
}

void AppendRepeated(std::string& out, char c, int n) { out.append(static_cast<std::size_t>(std::max(n, 0)), c); }

bool IsReset(std::string_view sgr) { return sgr == "\x1b[m" || sgr == "\x1b[0m"; }

}  // namespace

std::size_t CommonStart(std::string_view shown, std::string_view next) {
  const std::size_t same = static_cast<std::size_t>(std::ranges::mismatch(shown, next).in1 - shown.begin());
  // Whole units only: bytes that agree up to `same` split into the same units.
  std::vector<std::size_t> starts{0};
  std::size_t at = 0;
  while (at < same) {
    const std::size_t n = UnitLength(next, at);
    if (at + n > same) break;
    at += n;
    starts.push_back(at);
  }
  while (starts.size() > 1) {
    const std::size_t cut = starts.back();
    if (!JoinsPrevious(shown, cut) && !JoinsPrevious(next, cut) && !EndsAfterJoiner(next, cut)) break;
    starts.pop_back();
  }
  return starts.back();
}

std::string StylingAtEnd(std::string_view text) {
  std::string styling;
  for (std::size_t at = text.find('\x1b'); at != std::string_view::npos; at = text.find('\x1b', at)) {
    const std::size_t end = SequenceEnd(text, at);
    const std::string_view seq = text.substr(at, end - at);
    if (seq.starts_with("\x1b[") && seq.ends_with('m')) {
      if (IsReset(seq)) {
        styling.clear();
      } else {
        styling += seq;
      }
    }
    at = end;
  }
  return styling;
}

void AppendOnly::Resize(int width) {
  if (width != width_ && !shown_.empty()) reflowed_ = true;
  width_ = width;
}

void AppendOnly::Print(std::string_view text) { printed_.emplace_back(text); }

std::string AppendOnly::Render(std::string_view view) {
  std::string next;
  for (const std::string& text : printed_) {
    next += text;
    next += '\n';
  }
  printed_.clear();
  const std::size_t view_start = next.size();
  for (std::size_t at = 0;;) {
    const std::size_t mark = view.find(kCursorMark, at);
    next += view.substr(at, mark == std::string_view::npos ? mark : mark - at);
    if (mark == std::string_view::npos) break;
    at = mark + kCursorMark.size();
  }
  if (next == shown_) return {};

  std::string out;
  std::size_t cut = CommonStart(shown_, next);
  const std::string_view gone = std::string_view(shown_).substr(cut);
  if (!gone.empty()) {
    // Backspacing reaches back to the start of the cursor's row, no further;
    // a row that is full may have the cursor past its end, or on the next one.
    const std::size_t row_start = shown_.rfind('\n') == std::string::npos ? 0 : shown_.rfind('\n') + 1;
    const int line_cells = style::StringWidth(std::string_view(shown_).substr(row_start));
    const int kept_cells =
        cut >= row_start ? style::StringWidth(std::string_view(shown_).substr(row_start, cut - row_start)) : -1;
    const bool full_row = width_ > 0 && line_cells > 0 && line_cells % width_ == 0;
    const int row_cells = width_ > 0 ? line_cells % width_ : line_cells;
    const bool erasable = !reflowed_ && !full_row && kept_cells >= line_cells - row_cells;
    if (!StylingAtEnd(shown_).empty()) out += style::kReset;  // the spaces that erase are blank ones
    if (erasable) {
      const int cells = line_cells - kept_cells;
      AppendRepeated(out, '\b', cells);
      AppendRepeated(out, ' ', cells);
      AppendRepeated(out, '\b', cells);
      out += StylingAtEnd(std::string_view(shown_).substr(0, cut));
    } else {
      out += "\r\n";  // the old view stays as it is; the new one goes below
      cut = 0;
    }
  }
  AppendText(out, std::string_view(next).substr(cut));
  shown_ = next.substr(view_start);
  reflowed_ = false;
  return out;
}

std::string AppendOnly::Clear() const {
  if (shown_.empty()) return {};
  return (StylingAtEnd(shown_).empty() ? std::string() : std::string(style::kReset)) + "\r\n";
}

std::string AppendOnly::Finish() {
  std::string out = Clear();
  shown_.clear();
  reflowed_ = false;
  return out;
}

}  // namespace dovrel::runtime
