// Thin C++ edges around cmark-gfm: owning handles, the GFM extensions, and
// one enum for every node kind the renderer handles (core and extension
// kinds alike).
#pragma once

#include <cmark-gfm.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "markdown/parse_arena.hpp"

namespace dovrel::markdown {

struct ParserFree {
  void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeFree {
  void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct IterFree {
  void operator()(cmark_iter* iter) const { cmark_iter_free(iter); }
};
using ParserPtr = std::unique_ptr<cmark_parser, ParserFree>;
using NodePtr = std::unique_ptr<cmark_node, NodeFree>;
using IterPtr = std::unique_ptr<cmark_iter, IterFree>;

enum class NodeKind {
  Other,
  Document,
  BlockQuote,
  List,
  Item,
  CodeBlock,
  HtmlBlock,
  Paragraph,
  Heading,
  ThematicBreak,
  Table,
  TableRow,
  TableCell,
  Text,
  SoftBreak,
  LineBreak,
  Code,
  HtmlInline,
  Emph,
  Strong,
  Strikethrough,
  Link,
  Image,
  FootnoteReference,   // its literal is the footnote's number
  FootnoteDefinition,  // moved after the text, in the order of first reference
};

NodeKind KindOf(cmark_node* node);

/// True for block nodes (paragraphs, lists, tables …), false for inlines.
bool IsBlock(cmark_node* node);

/// A task-list item ("- [ ] …"), and whether it is ticked.
bool IsTaskItem(cmark_node* node);
bool IsTaskChecked(cmark_node* node);

/// The number of a footnote definition: definitions follow the text in the
/// order they are first referred to.
int FootnoteNumber(cmark_node* definition);

/// The node's literal text (text, code, HTML), or "".
std::string_view LiteralOf(cmark_node* node);
std::string_view UrlOf(cmark_node* node);
std::string_view TitleOf(cmark_node* node);
std::string_view FenceInfoOf(cmark_node* node);

/// The GFM extensions the renderer parses with (tables, strikethrough,
/// autolinks, task lists), registered once per process.
Result<std::span<cmark_syntax_extension* const>> GfmExtensions();

/// A parsed document: its tree, in memory of its own that goes with it.
class Document {
 public:
  Document(Document&&) noexcept = default;
  Document& operator=(Document&&) = delete;  // the old tree would outlive its memory
  ~Document();

  cmark_node* Root() const { return root_.get(); }

  /// While the returned guard lives, what cmark allocates on this thread
  /// (a literal's copy, an iterator) comes from the document's memory too.
  /// Only for work on this document's nodes alone: memory given to another
  /// document's nodes would go with this one.
  [[nodiscard]] ParseArena::Use Use() const { return ParseArena::Use(*arena_); }

 private:
  friend Result<Document> Parse(std::string_view, std::span<cmark_syntax_extension* const>);
  Document(std::unique_ptr<ParseArena> arena, NodePtr root);

  std::unique_ptr<ParseArena> arena_;  // before the tree: freed after it
  NodePtr root_;
  std::uint64_t heap_blocks_;  // ParseArena::HeapBlocks() when parsed
};

/// Parses `markdown` with the GFM extensions and footnotes; fails only when
/// cmark does.
Result<Document> Parse(std::string_view markdown, std::span<cmark_syntax_extension* const> extensions);

/// Byte offsets of the starts of the source's lines, counted the way cmark
/// counts them (LF, CR and CRLF all end a line); line 1 starts at 0.
std::vector<std::size_t> LineStarts(std::string_view text);

}  // namespace dovrel::markdown
