// Block layout: each block node becomes finished output lines at a given
// width. Containers (quotes, lists) lay out their children narrower and
// prefix them; leaves wrap their inlines.
#pragma once

#include <cmark-gfm.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "markdown/ink.hpp"
#include "markdown/renderer.hpp"
#include "markdown/styled_text.hpp"

namespace dovrel::markdown {

class BlockRenderer {
 public:
  BlockRenderer(const Ink& ink, CodeOverflow code_overflow, bool ascii = false)
      : ink_(ink), code_overflow_(code_overflow), ascii_(ascii) {}

  /// The lines of one block laid out in `width` cells, blank lines at its
  /// end removed, in `out` (emptied first, so one buffer serves every block).
  void Render(cmark_node* block, int width, Lines& out) const;

 private:
  // Where a block sits: its width, how deeply it is nested, how its text looks.
  struct Frame {
    int width = 0;
    int depth = 0;
    int list_depth = 0;
    Look base;
  };
  // Text put before a container's lines; blank lines get `blank`, the same
  // prefix without trailing spaces.
  struct Prefix {
    std::string_view text;
    std::string_view blank;
  };
  struct ListStyle {
    bool ordered = false;
    char delimiter = '.';
    int number_width = 0;  // of the widest number with its delimiter
    int depth = 0;         // lists around this one, for the bullet glyph
  };

  void Block(cmark_node* node, const Frame& frame, Lines& out) const;
  void Children(cmark_node* parent, const Frame& frame, bool tight, Lines& out) const;
  void Paragraph(cmark_node* node, const Frame& frame, Lines& out) const;
  void Heading(cmark_node* node, const Frame& frame, Lines& out) const;
  void Rule(const Frame& frame, Lines& out) const;
  void Html(cmark_node* node, const Frame& frame, Lines& out) const;
  void Quote(cmark_node* node, const Frame& frame, Lines& out) const;
  void Footnote(cmark_node* node, const Frame& frame, Lines& out) const;
  void List(cmark_node* node, const Frame& frame, Lines& out) const;
  std::pair<std::string, int> Marker(cmark_node* item, const ListStyle& style, int number) const;
  // The lines of a container at `depth`, emptied.
  Lines& Nested(int depth) const;
  void Flat(cmark_node* node, const Frame& frame, Lines& out) const;
  void Wrapped(const StyledText& text, int width, Lines& out) const;
  // code_block.cpp
  void CodeBlock(cmark_node* node, const Frame& frame, Lines& out) const;
  // table.cpp
  void Table(cmark_node* node, const Frame& frame, Lines& out) const;

  /// `text` in `look`, reset after.
  std::string Paint(std::string_view text, Look look) const;
  /// The same, appended to `out`.
  void PaintTo(std::string& out, std::string_view text, Look look) const;
  static void Indent(const Lines& lines, const Prefix& first, const Prefix& rest, int width, Lines& out);

  /// The scratch text, emptied: one buffer for every paragraph, heading,
  /// record and code block in turn, none of which is laid out while another
  /// one is.
  StyledText& FreshText() const {
    text_.Clear();
    return text_;
  }

  // Containers nested deeper than this show their text flat.
  static constexpr int kMaxDepth = 16;

  const Ink& ink_;
  CodeOverflow code_overflow_;
  bool ascii_;  // line characters in ASCII
  // Scratch buffers that keep their room from block to block (a renderer is
  // used from one thread at a time): a rendering allocates for what it
  // keeps, not for every line and cell on the way.
  mutable StyledText text_;
  mutable std::vector<Span> spans_;
  mutable Lines cell_lines_;                     // of the table being drawn (tables do not nest)
  mutable std::array<Lines, kMaxDepth> nested_;  // per depth: one container at a time lays out at each
  mutable std::vector<std::pair<std::size_t, std::size_t>> code_lines_;  // of the code block being drawn
  mutable std::string code_bar_, code_continued_;  // the code gutter's glyphs, painted on first use
};

}  // namespace dovrel::markdown
