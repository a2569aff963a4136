// Block layout: each block node becomes finished output lines at a given
// width. Containers (quotes, lists) lay out their children narrower and
// prefix them; leaves wrap their inlines.
#pragma once

#include <cmark-gfm.h>

#include <string>
#include <string_view>
#include <utility>

#include "markdown/ink.hpp"
#include "markdown/renderer.hpp"
#include "markdown/styled_text.hpp"

namespace dovrel::markdown {

class BlockRenderer {
 public:
  BlockRenderer(const Ink& ink, CodeOverflow code_overflow, bool ascii = false)
      : ink_(ink), code_overflow_(code_overflow), ascii_(ascii) {}

  /// The lines of one block laid out in `width` cells, blank lines at its
  /// end removed.
  Lines Render(cmark_node* block, int width) const;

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
    std::string text;
    std::string blank;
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
  void Flat(cmark_node* node, const Frame& frame, Lines& out) const;
  void Wrapped(const StyledText& text, int width, Lines& out) const;
  // code_block.cpp
  void CodeBlock(cmark_node* node, const Frame& frame, Lines& out) const;
  // table.cpp
  void Table(cmark_node* node, const Frame& frame, Lines& out) const;

  /// `text` in `look`, reset after.
  std::string Paint(std::string_view text, Look look) const;
  static void Indent(Lines& lines, const Prefix& first, const Prefix& rest, int width, Lines& out);

  const Ink& ink_;
  CodeOverflow code_overflow_;
  bool ascii_;  // line characters in ASCII
};

}  // namespace dovrel::markdown
