// Greedy word wrapping measured in cells. Runs of spaces separate words and
// are dropped where a line breaks; a word wider than the line is broken at
// grapheme boundaries. Tabs become spaces up to the next tab stop, and
// blanks that open a line shrink so the word after them fits: no line is
// wider than asked (a character wider than the whole line shows as "…").
// Styling that is open at a break is closed before the line break and
// reopened after it, so borders and padding drawn around the wrapped lines
// stay unstyled.

#include <algorithm>

#include "style/ansi.hpp"
#include "style/style.hpp"

namespace dovrel::style {
namespace {

constexpr int kTabStop = 8;
/// One cell standing for a character wider than the whole line.
constexpr std::string_view kStandIn = "…";

bool IsReset(std::string_view seq) { return seq == "\x1b[0m" || seq == "\x1b[m"; }

class Wrapper {
 public:
  Wrapper(int cells, size_t size_hint) : cells_(cells) { out_.reserve(size_hint + size_hint / 8); }

  void Line(std::string_view line) {
    size_t i = 0;
    while (i < line.size()) {
      if (line[i] == ' ' || line[i] == '\t') {
        FlushWord();
        const int column = line_width_ + spaces_;
        spaces_ += line[i] == ' ' ? 1 : kTabStop - column % kTabStop;
        i += 1;
        continue;
      }
      if (line[i] == detail::kEsc) {
        const size_t len = detail::EscapeLength(line, i);
        AddEscape(line.substr(i, len));
        i += len;
        continue;
      }
      const detail::Cluster cl = detail::ClusterAt(line, i);
      if (cl.width > cells_) {
        // A double-width character on a line one cell wide: it cannot be
        // shown, and writing it would overflow the line.
        word_ += kStandIn;
        word_width_ += 1;
      } else {
        word_.append(line.substr(i, cl.bytes));
        word_width_ += cl.width;
      }
      i += cl.bytes;
    }
    FlushWord();
  }

  // Ends an input line: the break the text itself asked for.
  void HardBreak() {
    Break();
    spaces_ = 0;
  }

  std::string Take() { return std::move(out_); }

 private:
  void AddEscape(std::string_view seq) { word_ += seq; }

  // Tracks the styling open at the end of the output; called for every
  // escape sequence as it is written out.
  void Track(std::string_view seq) {
    if (IsReset(seq)) {
      active_.clear();
    } else if (seq.size() > 2 && seq[1] == '[' && seq.back() == 'm') {
      active_ += seq;  // SGR: remembered so it can be reopened after a break
    }
  }

  void EmitWord() {
    out_ += word_;
    const std::string_view w = word_;
    for (size_t i = w.find(detail::kEsc); i != std::string_view::npos; i = w.find(detail::kEsc, i)) {
      const size_t len = detail::EscapeLength(w, i);
      Track(w.substr(i, len));
      i += len;
    }
  }

  void FlushWord() {
    if (word_.empty()) return;
    if (line_used_ && line_width_ + spaces_ + word_width_ > cells_) {
      Break();
    } else {
      // Blanks opening a line (indentation) keep what room the word leaves.
      const int room = cells_ - line_width_ - std::min(word_width_, cells_ - line_width_);
      const int spaces = std::min(spaces_, std::max(room, 0));
      detail::AppendSpaces(out_, spaces);
      line_width_ += spaces;
    }
    spaces_ = 0;
    line_used_ = true;
    if (word_width_ > cells_ - line_width_) {
      BreakLongWord();
    } else {
      EmitWord();
      line_width_ += word_width_;
    }
    word_.clear();
    word_width_ = 0;
  }

  // Fills lines with the word's clusters; escape sequences ride along.
  void BreakLongWord() {
    const std::string_view w = word_;
    size_t i = 0;
    while (i < w.size()) {
      if (w[i] == detail::kEsc) {
        const size_t len = detail::EscapeLength(w, i);
        out_.append(w.substr(i, len));
        Track(w.substr(i, len));
        i += len;
        continue;
      }
      const detail::Cluster cl = detail::ClusterAt(w, i);
      if (line_width_ > 0 && line_width_ + cl.width > cells_) Break();
      out_.append(w.substr(i, cl.bytes));
      line_width_ += cl.width;
      i += cl.bytes;
    }
  }

  void Break() {
    if (!active_.empty()) out_ += kReset;
    out_ += '\n';
    out_ += active_;
    line_width_ = 0;
    line_used_ = false;
  }

  int cells_;
  std::string out_;
  std::string word_;
  std::string active_;
  int word_width_ = 0;
  int line_width_ = 0;
  bool line_used_ = false;  // something, if only a zero-width character, is on the line
  int spaces_ = 0;
};

}  // namespace

std::string Wrap(std::string_view text, int cells) {
  if (cells <= 0) return std::string(text);
  Wrapper wrapper(cells, text.size());
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    wrapper.Line(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
    if (nl == std::string_view::npos) break;
    wrapper.HardBreak();
    start = nl + 1;
  }
  return wrapper.Take();
}

}  // namespace dovrel::style
