// Drawing the input: every visible row is the prompt followed by exactly
// the text area's width in cells, so the block is a clean rectangle that a
// border can be put around.

#include <algorithm>
#include <vector>

#include "widget/input.hpp"

namespace dovrel::widget {
namespace {

constexpr std::string_view kTab = "    ";
static_assert(kTab.size() == kTabWidth);

// What one cluster of `text` looks like on screen: tabs become blanks.
std::string_view Glyph(std::string_view text, const Grapheme& g) {
  return text[g.begin] == '\t' ? kTab : text.substr(g.begin, g.end - g.begin);
}

// `over` with what it leaves unset taken from `base`.
style::Style Overlay(const style::Style& base, const style::Style& over) {
  style::Style out = over;
  if (over.ForegroundColour().empty() && !base.ForegroundColour().empty())
    out = out.Foreground(base.ForegroundColour());
  if (base.IsBold()) out = out.Bold();
  if (base.IsUnderlined()) out = out.Underline();
  return out;
}

// Collects plain text of one style and renders it in one piece, so a row
// costs one colour sequence instead of one per character.
class RowWriter {
 public:
  RowWriter(const style::Style& text, int cells) : text_(text), room_(cells) {}

  /// Adds a glyph of `width` cells if it fits, the cursor mark before it
  /// when the cursor is on it; false once the row is full.
  bool Add(std::string_view glyph, int width, bool cursor) {
    if (width > room_) return false;
    room_ -= width;
    if (cursor) {
      Flush();
      out_ += runtime::kCursorMark;
    }
    run_ += glyph;
    return true;
  }

  std::string Finish() {
    Flush();
    out_.append(static_cast<std::size_t>(room_), ' ');
    return std::move(out_);
  }

 private:
  void Flush() {
    if (!run_.empty()) out_ += text_.Render(run_);
    run_.clear();
  }

  const style::Style& text_;
  int room_;
  std::string run_;
  std::string out_;
};

}  // namespace

std::string Input::View() const {
  const StateStyles& st = focused_ ? focused_style : blurred_style;
  const std::string shown_prompt = prompt.empty() ? std::string() : st.prompt.Render(prompt);
  const int area = TextWidth() + 1;
  const bool show_cursor = focused_;

  std::vector<std::string> rows;
  if (value_.empty() && !placeholder.empty()) {
    rows.push_back(RenderPlaceholder(show_cursor));
  } else {
    const Layout& layout = Laid();
    const Spot spot = Locate(layout, cursor_);
    const int first = ScrollStart(layout, spot.row);
    int row = 0;
    for (std::size_t l = 0; l < layout.lines.size() && row < first + height_; ++l) {
      const LaidLine& line = layout.lines[l];
      for (const Row& r : line.rows) {
        if (row >= first && row < first + height_) {
          const bool here = l == spot.line && r.first <= spot.cell && spot.cell < r.last;
          const std::optional<std::size_t> cursor = here && show_cursor ? std::optional(spot.cell) : std::nullopt;
          rows.push_back(RenderRow(line, r, focused_ && l == spot.line, cursor));
        }
        ++row;
      }
    }
  }

  std::string out;
  for (int i = 0; i < height_; ++i) {
    if (i > 0) out += '\n';
    out += shown_prompt;
    if (static_cast<std::size_t>(i) < rows.size()) {
      out += rows[static_cast<std::size_t>(i)];
    } else {
      out.append(static_cast<std::size_t>(area), ' ');
    }
  }
  return out;
}

std::string Input::RenderRow(const LaidLine& line, const Row& row, bool cursor_line,
                             std::optional<std::size_t> cursor_cell) const {
  const StateStyles& st = focused_ ? focused_style : blurred_style;
  const style::Style look = cursor_line ? Overlay(st.text, st.cursor_line) : st.text;
  const std::string_view text = std::string_view(value_).substr(line.start);
  RowWriter writer(look, TextWidth() + 1);
  for (std::size_t k = row.first; k < row.last; ++k) {
    const Grapheme& g = line.cells[k];
    const bool cursor = cursor_cell == k;
    const bool end_of_line = k + 1 == line.cells.size();
    if (end_of_line && !cursor) break;
    if (!writer.Add(end_of_line ? " " : Glyph(text, g), g.width, cursor)) break;
  }
  return writer.Finish();
}

std::string Input::RenderPlaceholder(bool with_cursor) const {
  const StateStyles& st = focused_ ? focused_style : blurred_style;
  const std::string_view text = std::string_view(placeholder).substr(0, placeholder.find('\n'));
  RowWriter writer(st.placeholder, TextWidth() + 1);
  bool first = true;
  for (const Grapheme& g : Segment(text)) {
    if (!writer.Add(Glyph(text, g), g.width, with_cursor && first)) break;
    first = false;
  }
  return writer.Finish();
}

}  // namespace dovrel::widget
