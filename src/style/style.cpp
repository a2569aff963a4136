// Style values and their rendering. The layout of a block, inside out:
// styled text lines, aligned to the block's content width, padding, the
// rounded border, then the margin. Padding, alignment and margin are plain
// spaces: only the text carries the style's attributes.

#include "style/style.hpp"

#include <algorithm>

#include "style/ansi.hpp"
#include "style/profile_internal.hpp"

namespace dovrel::style {
namespace {

// "\x1b[1;4;38;2;r;g;bm" for the attributes that apply in `profile`, written
// into `sgr`; empty when nothing does (always so for NoColor, which prints
// plain text).
std::string_view SgrPrefix(detail::Sgr& sgr, std::string_view fg, bool bold, bool underline, Profile profile) {
  // The returned view points into `sgr`, which must stay alive and unchanged while the prefix is
  // in use.
  if (profile == Profile::NoColor) return {};
  if (bold) {
    sgr.Separator();
    sgr.Put("1");
  }
  if (underline) {
    sgr.Separator();
    sgr.Put("4");
  }
  if (!fg.empty()) detail::AddForeground(sgr, fg, profile);
  return sgr.Finish();
}

// Appends `text` in the style `prefix`. Resets inside the text (from styled
// pieces nested in it) would end the outer style early, so the outer style
// is reopened after each of them.
void AppendStyled(std::string& out, std::string_view prefix, std::string_view text, bool may_have_escapes = true) {
  // Empty text gets no sequences at all, so a blank line in a styled block holds only spaces.
  if (prefix.empty() || text.empty()) {
    out += text;
    return;
  }
  out += prefix;
  size_t start = 0;
  if (may_have_escapes && text.find(detail::kEsc) != std::string_view::npos) {
    size_t i = 0;
    while ((i = text.find(detail::kEsc, i)) != std::string_view::npos) {
      // Steps over the whole sequence, so the search resumes after its end and not inside its
      // payload.
      const size_t len = detail::EscapeLength(text, i);
      const std::string_view seq = text.substr(i, len);
      i += len;
      // Only these two spellings reopen the prefix; other sequences are copied along with the
      // text. With prefix P, "a", reset, "b" becomes P, "a", reset, P, "b", reset.
      if (seq == "\x1b[0m" || seq == "\x1b[m") {
        out.append(text.substr(start, i - start));
        out += prefix;
        start = i;
      }
    }
  }
  out.append(text.substr(start));
  out += kReset;
}

// Tabs become four spaces (terminals disagree on tab stops) and CRLF line
// ends become LF.
std::string Normalize(std::string_view text) {
  // Must run before anything is measured: control characters count as 0 cells, so a tab left in
  // place would make its line wider on screen than computed. A "\r" without "\n" after it is kept.
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\t') {
      out += "    ";
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;
    } else {
      out += c;
    }
  }
  return out;
}

// What Render needs to know about its text, found in one pass.
struct TextTraits {
  bool tab_or_cr = false;
  bool newline = false;
  bool escape = false;
};

// The flags let Render skip the normalizing copy, the line splitting and the escape search for
// text that needs none of them.
TextTraits Inspect(std::string_view text) {
  TextTraits t;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x20) continue;
    t.tab_or_cr |= c == '\t' || c == '\r';
    t.newline |= c == '\n';
    t.escape |= c == detail::kEsc;
  }
  return t;
}

struct Frame {
  // A view into the Sgr that Render holds for the border, so a Frame must not outlive it.
  std::string_view border_prefix;
  Spacing margin;
  int inner = 0;  // content plus padding, in cells
  bool border = false;
};

// Writes the rows around the text into the same string Render appends the text to; between Open
// and Close the caller must add exactly `inner` cells. Each row then has the same width: margins,
// `inner`, and 2 cells when there is a border. Both `out` and `frame` are held by reference and
// must outlive the writer.
class BlockWriter {
 public:
  BlockWriter(std::string& out, const Frame& frame) : out_(out), f_(frame) {}

  // Starts a line inside the frame: margin and left border.
  void Open() {
    NewLine();
    detail::AppendSpaces(out_, f_.margin.left);
    if (f_.border) AppendBorder("│");
  }
  void Close() {
    if (f_.border) AppendBorder("│");
    detail::AppendSpaces(out_, f_.margin.right);
  }
  void BlankFrameLine() {
    Open();
    detail::AppendSpaces(out_, f_.inner);
    Close();
  }
  void MarginLine() {
    NewLine();
    detail::AppendSpaces(out_, f_.margin.left + f_.inner + (f_.border ? 2 : 0) + f_.margin.right);
  }
  void BorderLine(std::string_view left, std::string_view right) {
    NewLine();
    detail::AppendSpaces(out_, f_.margin.left);
    std::string edge;
    // Each "─" takes three bytes in UTF-8, and the two corners take six together.
    edge.reserve(static_cast<size_t>(f_.inner) * 3 + 6);
    edge += left;
    detail::AppendRepeated(edge, "─", f_.inner);
    edge += right;
    AppendStyled(out_, f_.border_prefix, edge);
    detail::AppendSpaces(out_, f_.margin.right);
  }

 private:
  void NewLine() {
    // The break goes before each row but the first, so the block does not end with one.
    if (!first_) out_ += '\n';
    first_ = false;
  }
  void AppendBorder(std::string_view piece) { AppendStyled(out_, f_.border_prefix, piece); }

  std::string& out_;
  const Frame& f_;
  bool first_ = true;
};

int AlignBefore(Position pos, int gap) {
  if (pos == Position::Center) return gap / 2;
  return pos == Position::End ? gap : 0;
}

}  // namespace

// Like the other setters, this changes a copy and leaves the original style as it was, so a base
// style can be shared and varied. An empty string means no colour.
Style Style::Foreground(std::string hex) const {
  Style s = *this;
  s.foreground_ = std::move(hex);
  return s;
}
Style Style::Bold(bool on) const {
  Style s = *this;
  s.bold_ = on;
  return s;
}
Style Style::Underline(bool on) const {
  Style s = *this;
  s.underline_ = on;
  return s;
}
Style Style::Padding(int all) const { return Padding(all, all, all, all); }
Style Style::Padding(int vertical, int horizontal) const { return Padding(vertical, horizontal, vertical, horizontal); }
// The order is top, right, bottom, left, and negative values count as 0. Padding(1, 2) gives 1
// above and below, 2 on either side.
Style Style::Padding(int top, int right, int bottom, int left) const {
  Style s = *this;
  s.padding_ = {std::max(top, 0), std::max(right, 0), std::max(bottom, 0), std::max(left, 0)};
  return s;
}
Style Style::Margin(int all) const { return Margin(all, all, all, all); }
Style Style::Margin(int vertical, int horizontal) const { return Margin(vertical, horizontal, vertical, horizontal); }
Style Style::Margin(int top, int right, int bottom, int left) const {
  Style s = *this;
  s.margin_ = {std::max(top, 0), std::max(right, 0), std::max(bottom, 0), std::max(left, 0)};
  return s;
}
// The width includes the padding but not border or margin. Width(0) still counts as a set width:
// the text then takes the framed path, unwrapped, and the block grows to fit it.
Style Style::Width(int cells) const {
  Style s = *this;
  s.width_ = std::max(cells, 0);
  return s;
}
Style Style::RoundedBorder(bool on) const {
  Style s = *this;
  s.border_ = on;
  return s;
}
Style Style::BorderForeground(std::string hex) const {
  Style s = *this;
  s.border_foreground_ = std::move(hex);
  return s;
}
Style Style::Align(Position horizontal) const {
  Style s = *this;
  s.align_ = horizontal;
  return s;
}

std::string Style::Render(std::string_view text) const {
  // Read once, so text and border of one block use the same profile even if another thread changes
  // it meanwhile.
  const Profile profile = CurrentProfile();
  detail::Sgr sgr;
  const std::string_view prefix = SgrPrefix(sgr, foreground_, bold_, underline_, profile);
  const TextTraits traits = Inspect(text);
  // Declared out here because `text`, and later `lines`, point into it until the end of the
  // function; the same holds for `wrapped`.
  std::string normalized;
  if (traits.tab_or_cr) {
    normalized = Normalize(text);
    text = normalized;
  }
  const Spacing& p = padding_;
  const Spacing& m = margin_;
  const bool framed =
      width_ || border_ || p.top || p.right || p.bottom || p.left || m.top || m.right || m.bottom || m.left;
  std::string out;
  // Shortcut for a single line without any frame. Several lines take the long way even when
  // unframed, as shorter ones must be padded to the widest.
  if (!framed && !traits.newline) {
    out.reserve(text.size() + prefix.size() + kReset.size());
    AppendStyled(out, prefix, text, traits.escape);
    return out;
  }

  const int pad_h = p.left + p.right;
  std::string wrapped;
  // With Width(20) and 2 cells of padding on either side, text wider than 16 cells is wrapped to
  // 16. The qualified name is needed because the member Width hides the free function.
  if (width_ && *width_ - pad_h > 0 && ::dovrel::style::Width(text) > *width_ - pad_h) {
    wrapped = Wrap(text, *width_ - pad_h);
    text = wrapped;
  }
  const std::vector<std::string_view> lines = detail::SplitLines(text);
  std::vector<int> widths;
  widths.reserve(lines.size());
  // The set width is a minimum here: if a line still measures 18 cells where 16 were planned, the
  // content becomes 18 and the frame widens, so no gap below is negative.
  int content = width_ ? std::max(0, *width_ - pad_h) : 0;
  for (std::string_view line : lines) {
    widths.push_back(StringWidth(line));
    content = std::max(content, widths.back());
  }

  // A second buffer, because `prefix` still points into the first.
  detail::Sgr border_sgr;
  const std::string_view border_prefix =
      border_ ? SgrPrefix(border_sgr, border_foreground_, false, false, profile) : std::string_view();
  const Frame frame{border_prefix, m, content + pad_h, border_};
  const size_t line_bytes = static_cast<size_t>(frame.inner + m.left + m.right) + 16 + prefix.size() +
                            (border_ ? 6 + 2 * border_prefix.size() : 0);
  out.reserve(text.size() + line_bytes * (lines.size() + static_cast<size_t>(p.top + p.bottom) + 2));

  BlockWriter w(out, frame);
  // Rows are written from the outside in, then mirrored below the text: margin, border, padding,
  // lines, padding, border, margin.
  for (int k = 0; k < m.top; ++k) w.MarginLine();
  if (border_) w.BorderLine("╭", "╮");
  for (int k = 0; k < p.top; ++k) w.BlankFrameLine();
  for (size_t i = 0; i < lines.size(); ++i) {
    w.Open();
    // With 10 cells of content and a centred line of 7, the gap is 3: one space goes before the
    // line and two after, besides the padding.
    const int gap = content - widths[i];
    const int before = AlignBefore(align_, gap);
    detail::AppendSpaces(out, p.left + before);
    // Each line opens and closes the style itself, so attributes such as underline do not run into
    // the padding, the border or the next row.
    AppendStyled(out, prefix, lines[i]);
    detail::AppendSpaces(out, gap - before + p.right);
    w.Close();
  }
  for (int k = 0; k < p.bottom; ++k) w.BlankFrameLine();
  if (border_) w.BorderLine("╰", "╯");
  for (int k = 0; k < m.bottom; ++k) w.MarginLine();
  return out;
}

}  // namespace dovrel::style
