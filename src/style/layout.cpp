// Joining and placing blocks. Blocks are texts of lines; every operation
// pads with plain spaces so the result is a rectangle, which is what lets
// joined blocks line up when they are joined again.

#include <algorithm>

#include "style/ansi.hpp"
#include "style/style.hpp"

namespace dovrel::style {
namespace {

// The lines are views into the measured text, so that text must outlive the Block. widths[i] is
// the cell width of lines[i], and width is the largest of them.
struct Block {
  std::vector<std::string_view> lines;
  std::vector<int> widths;
  int width = 0;
};

// An empty text measures as one line of 0 cells, because SplitLines yields one empty line for it;
// an empty block therefore still takes up a row when blocks are joined.
Block Measure(std::string_view text) {
  Block b;
  b.lines = detail::SplitLines(text);
  b.widths.reserve(b.lines.size());
  for (std::string_view line : b.lines) {
    b.widths.push_back(StringWidth(line));
    b.width = std::max(b.width, b.widths.back());
  }
  return b;
}

// Splits `gap` cells (or lines) into the part before and after the content.
int Before(Position pos, int gap) {
  switch (pos) {
    case Position::Start:
      return 0;
    case Position::Center:
      // Integer division leaves the odd cell for the far side: a gap of 5 gives 2 before the
      // content and 3 after it.
      return gap / 2;
    case Position::End:
      return gap;
  }
  return 0;
}

// Appends `line` (of `width` cells) padded to `total` cells at `pos`.
void AppendAligned(std::string& out, std::string_view line, int width, int total, Position pos) {
  // A line already wider than `total` is appended whole, without padding and without being cut.
  const int gap = std::max(0, total - width);
  const int before = Before(pos, gap);
  detail::AppendSpaces(out, before);
  out += line;
  detail::AppendSpaces(out, gap - before);
}

}  // namespace

// Builds the result row by row, taking from each block either one of its lines or a blank stretch
// of the block's own width. With heights 3 and 1 and Center, the second block has gap 2 and top 1,
// so its line lands on row 1 and rows 0 and 2 are blank there.
std::string JoinHorizontal(Position vertical, const std::vector<std::string>& blocks) {
  if (blocks.empty()) return {};
  std::vector<Block> measured;
  measured.reserve(blocks.size());
  size_t height = 0;
  size_t bytes = 0;
  for (const std::string& text : blocks) {
    measured.push_back(Measure(text));
    height = std::max(height, measured.back().lines.size());
    bytes += text.size();
  }
  std::string out;
  out.reserve(bytes + height * 16);
  for (size_t row = 0; row < height; ++row) {
    if (row > 0) out += '\n';
    for (size_t k = 0; k < measured.size(); ++k) {
      const Block& b = measured[k];
      const auto gap = static_cast<int>(height - b.lines.size());
      const int top = Before(vertical, gap);
      // Signed on purpose: above a block's content the index is negative, where unsigned
      // arithmetic would wrap around.
      const int index = static_cast<int>(row) - top;
      if (index < 0 || index >= static_cast<int>(b.lines.size())) {
        detail::AppendSpaces(out, b.width);
      } else {
        // Padding goes to the right up to the block's width, so the next block starts in the same
        // column on each row.
        AppendAligned(out, b.lines[index], b.widths[index], b.width, Position::Start);
      }
    }
  }
  return out;
}

// Aligns each line by itself against the widest block, so lines of one block can shift against
// each other: in 6 cells with Center, a line of 2 cells gets 2 spaces before it and a line of 4
// gets 1. PlaceHorizontal moves the block as one piece instead.
std::string JoinVertical(Position horizontal, const std::vector<std::string>& blocks) {
  if (blocks.empty()) return {};
  std::vector<Block> measured;
  measured.reserve(blocks.size());
  int width = 0;
  size_t bytes = 0;
  for (const std::string& text : blocks) {
    measured.push_back(Measure(text));
    width = std::max(width, measured.back().width);
    bytes += text.size();
  }
  std::string out;
  out.reserve(bytes + measured.size() * static_cast<size_t>(width));
  // Tracked separately because the break is also needed between blocks, and an empty `out` would
  // not prove that no line was written: the first line may be empty.
  bool first = true;
  for (const Block& b : measured) {
    for (size_t i = 0; i < b.lines.size(); ++i) {
      if (!first) out += '\n';
      first = false;
      AppendAligned(out, b.lines[i], b.widths[i], width, horizontal);
    }
  }
  return out;
}

std::string PlaceHorizontal(int width, Position horizontal, std::string_view block) {
  const Block b = Measure(block);
  // A block that is wide enough comes back unchanged: nothing is clipped, and its shorter lines
  // are not padded.
  if (b.width >= width) return std::string(block);
  std::string out;
  out.reserve(block.size() + b.lines.size() * static_cast<size_t>(width - b.width + 1));
  for (size_t i = 0; i < b.lines.size(); ++i) {
    if (i > 0) out += '\n';
    // The block moves as a whole: its lines keep their alignment to each other.
    const int gap = width - b.width;
    const int before = Before(horizontal, gap);
    detail::AppendSpaces(out, before);
    out += b.lines[i];
    // Fills up the line's own shortfall as well as the rest of the gap. Lines of 4 and 2 cells
    // centred in 10 both get 3 spaces before, then 3 and 5 after.
    detail::AppendSpaces(out, b.width - b.widths[i] + gap - before);
  }
  return out;
}

std::string PlaceVertical(int height, Position vertical, std::string_view block) {
  const int lines = Height(block);
  if (lines >= height) return std::string(block);
  const int width = Width(block);
  const int gap = height - lines;
  const int before = Before(vertical, gap);
  std::string out;
  out.reserve(block.size() + static_cast<size_t>(gap * (width + 1)));
  // Blank rows above end with a line break and those below begin with one, so the result neither
  // starts nor ends with a surplus break.
  for (int k = 0; k < before; ++k) {
    detail::AppendSpaces(out, width);
    out += '\n';
  }
  out += block;
  for (int k = before; k < gap; ++k) {
    out += '\n';
    detail::AppendSpaces(out, width);
  }
  return out;
}

std::string Place(int width, int height, Position horizontal, Position vertical, std::string_view block) {
  // The horizontal step comes first so that the blank rows added above and below take the width of
  // the already widened block.
  return PlaceVertical(height, vertical, PlaceHorizontal(width, horizontal, block));
}

}  // namespace dovrel::style
