/*
 * Turns Markdown text into a cmark-gfm tree that a Document owns together with its memory, and
 * answers questions about the tree's nodes. A caller gets the extension list from GfmExtensions,
 * hands it to Parse and walks from the document's root. The node helpers map cmark's type numbers
 * and type strings to NodeKind and its C strings to views. Extension lookup is shared by the whole
 * process, while each parse has an arena of its own.
 */
#include "markdown/cmark_tree.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>

#include <array>
#include <cstring>
#include <mutex>
#include <vector>

namespace dovrel::markdown {
namespace {

// Looked up by name in GfmExtensions, whose array has the same size and order, so a null entry
// there tells which name was not found.
constexpr std::array<const char*, 4> kExtensionNames = {"table", "strikethrough", "autolink", "tasklist"};

// A string_view must not be built from a null pointer, so null becomes an empty view. The view
// borrows the string and must not outlive it.
std::string_view View(const char* s) { return s == nullptr ? std::string_view() : std::string_view(s); }

// Extension node kinds have numbers assigned at registration; their names
// are stable.
NodeKind ExtensionKind(cmark_node* node) {
  const std::string_view name = View(cmark_node_get_type_string(node));
  if (name == "table") return NodeKind::Table;
  if (name == "table_row" || name == "table_header") return NodeKind::TableRow;
  if (name == "table_cell") return NodeKind::TableCell;
  if (name == "strikethrough") return NodeKind::Strikethrough;
  return NodeKind::Other;
}

}  // namespace

// Core kinds are constants and can be case labels. Extension kinds get their numbers at run time,
// so they fall to the default and are told apart by name.
NodeKind KindOf(cmark_node* node) {
  switch (cmark_node_get_type(node)) {
    case CMARK_NODE_DOCUMENT:
      return NodeKind::Document;
    case CMARK_NODE_BLOCK_QUOTE:
      return NodeKind::BlockQuote;
    case CMARK_NODE_LIST:
      return NodeKind::List;
    case CMARK_NODE_ITEM:
      return NodeKind::Item;
    case CMARK_NODE_CODE_BLOCK:
      return NodeKind::CodeBlock;
    case CMARK_NODE_HTML_BLOCK:
      return NodeKind::HtmlBlock;
    case CMARK_NODE_PARAGRAPH:
      return NodeKind::Paragraph;
    case CMARK_NODE_HEADING:
      return NodeKind::Heading;
    case CMARK_NODE_THEMATIC_BREAK:
      return NodeKind::ThematicBreak;
    case CMARK_NODE_TEXT:
      return NodeKind::Text;
    case CMARK_NODE_SOFTBREAK:
      return NodeKind::SoftBreak;
    case CMARK_NODE_LINEBREAK:
      return NodeKind::LineBreak;
    case CMARK_NODE_CODE:
      return NodeKind::Code;
    case CMARK_NODE_HTML_INLINE:
      return NodeKind::HtmlInline;
    case CMARK_NODE_EMPH:
      return NodeKind::Emph;
    case CMARK_NODE_STRONG:
      return NodeKind::Strong;
    case CMARK_NODE_LINK:
      return NodeKind::Link;
    case CMARK_NODE_IMAGE:
      return NodeKind::Image;
    case CMARK_NODE_FOOTNOTE_REFERENCE:
      return NodeKind::FootnoteReference;
    case CMARK_NODE_FOOTNOTE_DEFINITION:
      return NodeKind::FootnoteDefinition;
    default:
      return ExtensionKind(node);
  }
}

// The class bits are part of the type number itself, so this holds for extension kinds too,
// without a list of them.
bool IsBlock(cmark_node* node) { return (cmark_node_get_type(node) & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK; }

// Goes by the type string because the type number stays that of an ordinary list item, which is
// also what KindOf reports.
bool IsTaskItem(cmark_node* node) { return View(cmark_node_get_type_string(node)) == "tasklist"; }

bool IsTaskChecked(cmark_node* node) { return cmark_gfm_extensions_get_tasklist_item_checked(node); }

// Counts back over the definitions directly before this one: with two of them the result is 3. The
// walk is linear in that count.
int FootnoteNumber(cmark_node* definition) {
  int number = 1;
  for (cmark_node* node = cmark_node_previous(definition);
       node != nullptr && cmark_node_get_type(node) == CMARK_NODE_FOOTNOTE_DEFINITION;
       node = cmark_node_previous(node)) {
    ++number;
  }
  return number;
}

std::string_view LiteralOf(cmark_node* node) { return View(cmark_node_get_literal(node)); }
std::string_view UrlOf(cmark_node* node) { return View(cmark_node_get_url(node)); }
std::string_view TitleOf(cmark_node* node) { return View(cmark_node_get_title(node)); }
std::string_view FenceInfoOf(cmark_node* node) { return View(cmark_node_get_fence_info(node)); }

// The lookup runs once even with several threads calling, but the check below runs on each call,
// so a missing extension is reported every time. The span points into a static array and stays
// valid after return.
Result<std::span<cmark_syntax_extension* const>> GfmExtensions() {
  static std::once_flag once;
  static std::array<cmark_syntax_extension*, kExtensionNames.size()> extensions{};
  std::call_once(once, [] {
    cmark_gfm_core_extensions_ensure_registered();
    for (std::size_t i = 0; i < kExtensionNames.size(); ++i) {
      extensions[i] = cmark_find_syntax_extension(kExtensionNames[i]);
    }
  });
  for (std::size_t i = 0; i < kExtensionNames.size(); ++i) {
    if (extensions[i] == nullptr) {
      return Fail(std::string("markdown: cmark-gfm extension \"") + kExtensionNames[i] + "\" is missing");
    }
  }
  return std::span<cmark_syntax_extension* const>(extensions);
}

Document::Document(std::unique_ptr<ParseArena> arena, NodePtr root)
    : arena_(std::move(arena)), root_(std::move(root)), heap_blocks_(ParseArena::HeapBlocks()) {}

Document::~Document() {
  // With no block from the heap made since the parse, every node and all
  // it holds lie in the arena, which goes as a whole: no walk over the tree.
  if (root_ && ParseArena::HeapBlocks() == heap_blocks_) static_cast<void>(root_.release());
}

Result<Document> Parse(std::string_view markdown, std::span<cmark_syntax_extension* const> extensions) {
  auto arena = std::make_unique<ParseArena>(markdown.size());
  // Must come before the parser is created and outlive it: locals are destroyed in reverse order,
  // so the parser is freed while the arena is still in use. Moving the unique_ptr at the end
  // leaves the arena itself where it is.
  const ParseArena::Use use(*arena);
  ParserPtr parser(cmark_parser_new_with_mem(CMARK_OPT_VALIDATE_UTF8 | CMARK_OPT_FOOTNOTES, ParseArena::Allocator()));
  if (!parser) return Fail("markdown: cannot create parser");
  for (cmark_syntax_extension* extension : extensions) {
    if (cmark_parser_attach_syntax_extension(parser.get(), extension) == 0) {
      return Fail("markdown: cannot attach extension");
    }
  }
  cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
  NodePtr document(cmark_parser_finish(parser.get()));
  if (!document) return Fail("markdown: parse failed");
  return Document(std::move(arena), std::move(document));
}

// For "a\r\nb\nc" the result is 0, 3, 5. Empty text gives just 0, and a final line break adds a
// start equal to the text's size.
std::vector<std::size_t> LineStarts(std::string_view text) {
  std::vector<std::size_t> starts{0};
  const bool carriage_returns = text.find('\r') != std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    i = carriage_returns ? text.find_first_of("\r\n", i) : text.find('\n', i);
    if (i == std::string_view::npos) break;
    // Steps onto the LF of a CRLF, so the pair counts as one line end and not two.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    starts.push_back(i + 1);
  }
  return starts;
}

}  // namespace dovrel::markdown
