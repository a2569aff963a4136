/*
 * Lays out one cmark block as styled terminal lines. Render enters Block, which picks a method by
 * node kind: leaf blocks collect styled text and wrap it, while containers lay out their children
 * in a scratch buffer and let Indent copy the result behind a bar or marker. The Frame handed down
 * carries the width left, the nesting depth and the base look; a container that is too deep or too
 * narrow goes through plain text instead. The scratch buffers belong to the renderer and are
 * overwritten as it works, so one renderer can do only one layout at a time, even though its
 * methods are const.
 */
#include "markdown/blocks.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "markdown/cmark_tree.hpp"
#include "markdown/inlines.hpp"
#include "style/style.hpp"

namespace dovrel::markdown {
namespace {

// Containers nested deeper than BlockRenderer::kMaxDepth, or left with
// fewer cells than kMinContainerWidth, show their text flat instead of
// indenting further: answers are untrusted and "> > > > …" must not exhaust
// the stack or the line.
constexpr int kMinContainerWidth = 10;
// Blank prefixes are views of this: a list marker or footnote mark takes
// at most 16 cells (a number of ten digits, its delimiter and a task box).
constexpr std::string_view kBlanks = "                                ";

// Returns a view without allocating. A request beyond the length of kBlanks comes back shorter,
// and the width given to Indent would then no longer match the text.
std::string_view Blanks(int n) { return kBlanks.substr(0, static_cast<std::size_t>(n)); }

constexpr std::array<std::string_view, 3> kBullets = {"•", "◦", "▪"};
constexpr std::string_view kQuoteBar = "│";
constexpr std::string_view kRuleGlyph = "─";
constexpr int kFootnoteRule = 12;  // cells of the rule above the footnotes

// GitHub's alerts: a quote whose first line is "[!NOTE]" (any case) and
// nothing else shows its kind as a label.
struct Alert {
  std::string_view marker;
  std::string_view label;
  Color color;
};
constexpr Alert kAlerts[] = {
    {"[!NOTE]", "Note", Color::AlertNote},
    {"[!TIP]", "Tip", Color::AlertTip},
    {"[!IMPORTANT]", "Important", Color::AlertImportant},
    {"[!WARNING]", "Warning", Color::AlertWarning},
    {"[!CAUTION]", "Caution", Color::AlertCaution},
};

bool SameLetters(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has. The
  // casts below matter too: toupper is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The alert `quote` opens with, its marker line taken out of the tree; null
// for an ordinary quote.
const Alert* TakeAlert(cmark_node* quote) {
  cmark_node* paragraph = cmark_node_first_child(quote);
  if (paragraph == nullptr || KindOf(paragraph) != NodeKind::Paragraph) return nullptr;
  cmark_node* marker = cmark_node_first_child(paragraph);
  if (marker == nullptr || KindOf(marker) != NodeKind::Text) return nullptr;
  cmark_node* after = cmark_node_next(marker);
  const bool alone = after == nullptr || KindOf(after) == NodeKind::SoftBreak || KindOf(after) == NodeKind::LineBreak;
  if (!alone) return nullptr;
  const auto* alert = std::find_if(std::begin(kAlerts), std::end(kAlerts),
                                   [&](const Alert& a) { return SameLetters(a.marker, LiteralOf(marker)); });
  if (alert == std::end(kAlerts)) return nullptr;
  // The line break goes together with the marker, otherwise the quote's body would open with an
  // empty line. `after` is null when the marker was the whole paragraph.
  for (cmark_node* node : {marker, after}) {
    if (node == nullptr) continue;
    cmark_node_unlink(node);
    cmark_node_free(node);
  }
  // A paragraph that held only the marker would still be laid out as an empty block, so it is
  // removed as well.
  if (cmark_node_first_child(paragraph) == nullptr) {
    cmark_node_unlink(paragraph);
    cmark_node_free(paragraph);
  }
  return alert;
}

// Goes by width, not by text: the bare bar on a quote's blank line is one cell wide and therefore
// stays.
void TrimTrailingBlanks(Lines& lines) {
  while (!lines.Empty() && lines.Width(lines.Size() - 1) == 0) lines.PopBack();
}

}  // namespace

void BlockRenderer::Render(cmark_node* block, int width, Lines& out) const {
  out.Clear();
  Block(block, Frame{.width = std::max(width, 1), .base = Look{Color::Text, 0}}, out);
  TrimTrailingBlanks(out);
}

// Appends to `out` without clearing it; the space between blocks is up to the caller.
void BlockRenderer::Block(cmark_node* node, const Frame& frame, Lines& out) const {
  switch (KindOf(node)) {
    case NodeKind::Paragraph:
      Paragraph(node, frame, out);
      break;
    case NodeKind::Heading:
      Heading(node, frame, out);
      break;
    case NodeKind::CodeBlock:
      CodeBlock(node, frame, out);
      break;
    case NodeKind::ThematicBreak:
      Rule(frame, out);
      break;
    case NodeKind::HtmlBlock:
      Html(node, frame, out);
      break;
    case NodeKind::BlockQuote:
      Quote(node, frame, out);
      break;
    case NodeKind::List:
      List(node, frame, out);
      break;
    case NodeKind::Table:
      Table(node, frame, out);
      break;
    case NodeKind::FootnoteDefinition:
      Footnote(node, frame, out);
      break;
    default:  // anything else cmark may grow: keep its text
      Flat(node, frame, out);
      break;
  }
}

void BlockRenderer::Children(cmark_node* parent, const Frame& frame, bool tight, Lines& out) const {
  bool first = true;
  for (cmark_node* child = cmark_node_first_child(parent); child != nullptr; child = cmark_node_next(child)) {
    if (!first && !tight) out.AddBlank();
    first = false;
    Block(child, frame, out);
    // Trimming after each child keeps separators from doubling, and it also takes back the
    // separator before a child that produced no lines.
    TrimTrailingBlanks(out);
  }
}

void BlockRenderer::Paragraph(cmark_node* node, const Frame& frame, Lines& out) const {
  StyledText& text = FreshText();
  AppendInlines(node, frame.base, text);
  Wrapped(text, frame.width, out);
}

void BlockRenderer::Heading(cmark_node* node, const Frame& frame, Lines& out) const {
  // The level becomes a count of '#' characters, so it is held to 1 to 6 before the cast.
  const int level = std::clamp(cmark_node_get_heading_level(node), 1, 6);
  const Look look{level == 1 ? Color::Heading1 : Color::Heading, attr::kBold};
  StyledText& text = FreshText();
  text.Append(std::string(static_cast<std::size_t>(level), '#') + " ", look);
  AppendInlines(node, look, text);
  Wrapped(text, frame.width, out);
}

void BlockRenderer::Rule(const Frame& frame, Lines& out) const {
  std::string rule;
  AppendRepeated(rule, ascii_ ? "-" : kRuleGlyph, frame.width);
  PaintTo(out.Begin(), rule, Look{Color::Rule, 0});
  // The width is passed in cells because the painted string's size also counts escape bytes and
  // multi-byte glyphs.
  out.End(frame.width);
}

void BlockRenderer::Html(cmark_node* node, const Frame& frame, Lines& out) const {
  // This text does not pass through AppendInlines, so it is sanitized here. Its newlines are kept
  // as the block's own line ends, except for those at the very end, which would add empty lines.
  std::string html = style::Sanitize(LiteralOf(node), /*keep_newlines=*/true);
  std::replace(html.begin(), html.end(), '\t', ' ');
  while (!html.empty() && html.back() == '\n') html.pop_back();
  StyledText& text = FreshText();
  text.Append(html, Look{Color::Html, 0});
  Wrapped(text, frame.width, out);
}

void BlockRenderer::Quote(cmark_node* node, const Frame& frame, Lines& out) const {
  const int inner = frame.width - 2;
  // The bar and its space take 2 cells, so a width of 12 still nests and 11 falls back. This test
  // has to come before TakeAlert, which edits the tree: a flat quote then keeps its marker text.
  if (frame.depth >= kMaxDepth || inner < kMinContainerWidth) return Flat(node, frame, out);
  const Alert* alert = TakeAlert(node);
  Lines& lines = Nested(frame.depth);
  if (alert != nullptr) {
    const std::string_view label = alert->label.substr(0, FitCells(alert->label, inner));
    PaintTo(lines.Begin(), label, Look{alert->color, attr::kBold});
    lines.End(CellWidth(label));
  }
  // The list depth passes through unchanged, so a list inside a quote carries on the bullet
  // sequence of the list around it.
  Children(node, Frame{inner, frame.depth + 1, frame.list_depth, frame.base.In(Color::QuoteText)},
           /*tight=*/false, lines);
  std::string bar = Paint(ascii_ ? "|" : kQuoteBar, Look{alert != nullptr ? alert->color : Color::QuoteBar, 0});
  bar += ' ';
  // The blank form drops the trailing space. Both views point into `bar`, which must stay
  // unchanged until Indent is done.
  const Prefix prefix{bar, std::string_view(bar).substr(0, bar.size() - 1)};
  Indent(lines, prefix, prefix, 2, out);
}

// "[n]" and the definition's blocks beside it; a short rule sets the first
// one off from the text.
void BlockRenderer::Footnote(cmark_node* node, const Frame& frame, Lines& out) const {
  const int number = FootnoteNumber(node);
  if (number == 1) {
    std::string rule;
    const int width = std::min(frame.width, kFootnoteRule);
    AppendRepeated(rule, ascii_ ? "-" : kRuleGlyph, width);
    PaintTo(out.Begin(), rule, Look{Color::Rule, 0});
    out.End(width);
  }
  const std::string mark = "[" + std::to_string(number) + "]";
  // The mark is plain ASCII, so its bytes equal its cells; "[12]" and the space after it take 5.
  const int mark_width = static_cast<int>(mark.size()) + 1;
  if (frame.depth >= kMaxDepth || frame.width - mark_width < kMinContainerWidth) {
    StyledText& text = FreshText();
    text.Append(mark + " ", Look{Color::Link, 0});
    AppendPlainText(node, frame.base, text);
    return Wrapped(text, frame.width, out);
  }
  Lines& lines = Nested(frame.depth);
  Children(node, Frame{frame.width - mark_width, frame.depth + 1, frame.list_depth, frame.base}, /*tight=*/false,
           lines);
  // Indent prints a prefix only beside a line, so an empty definition needs one for its mark to
  // appear.
  if (lines.Empty()) lines.AddBlank();
  std::string painted = Paint(mark, Look{Color::Link, 0});
  painted += ' ';
  Indent(lines, Prefix{painted, std::string_view(painted).substr(0, painted.size() - 1)},
         Prefix{Blanks(mark_width), ""}, mark_width, out);
}

void BlockRenderer::List(cmark_node* node, const Frame& frame, Lines& out) const {
  const bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
  const bool tight = cmark_node_get_list_tight(node) != 0;
  const int start = cmark_node_get_list_start(node);
  int count = 0;
  bool tasks = false;
  // The marker column must be known before the first item is laid out, hence a separate pass for
  // the count and the task boxes.
  for (cmark_node* item = cmark_node_first_child(node); item != nullptr; item = cmark_node_next(item)) {
    ++count;
    tasks = tasks || IsTaskItem(item);
  }
  // The last number is the longest: three items from 8 end at 10, so two digits and the delimiter
  // make 3, and 8 is padded to " 8.".
  const int number_width = static_cast<int>(std::to_string(start + std::max(count - 1, 0)).size()) + 1;
  // A box adds 4 cells after a number, its space included, or stands alone with 3; a plain bullet
  // takes 1. Testing the widest case makes the whole list nest or go flat together.
  const int widest_marker = (ordered ? number_width : 0) + (tasks ? (ordered ? 4 : 3) : (ordered ? 0 : 1));
  if (frame.depth >= kMaxDepth || frame.width - widest_marker - 1 < kMinContainerWidth) {
    return Flat(node, frame, out);
  }
  const ListStyle style{ordered, cmark_node_get_list_delim(node) == CMARK_PAREN_DELIM ? ')' : '.', number_width,
                        frame.list_depth};
  int number = start;
  bool first = true;
  for (cmark_node* item = cmark_node_first_child(node); item != nullptr; item = cmark_node_next(item)) {
    auto [marker, marker_width] = Marker(item, style, number++);
    Lines& lines = Nested(frame.depth);
    // The width left depends on this item's own marker, so in a mixed bullet list the text of a
    // task starts two cells further right.
    Children(item, Frame{frame.width - marker_width - 1, frame.depth + 1, frame.list_depth + 1, frame.base}, tight,
             lines);
    if (lines.Empty()) lines.AddBlank();
    if (!first && !tight) out.AddBlank();
    first = false;
    // Added before the views below are taken, since growing the string later could move its bytes.
    marker += ' ';
    Indent(lines, Prefix{marker, std::string_view(marker).substr(0, marker.size() - 1)},
           Prefix{Blanks(marker_width + 1), ""}, marker_width + 1, out);
  }
}

// A bullet or a right-aligned number; a task shows its box instead of the
// bullet, or after the number.
std::pair<std::string, int> BlockRenderer::Marker(cmark_node* item, const ListStyle& style, int number) const {
  const Look look{Color::ListMarker, 0};
  std::string marker;
  marker.reserve(64);  // two escape sequences and a few glyphs: one allocation, not three
  int width = 0;
  if (style.ordered) {
    const std::string text = std::to_string(number) + style.delimiter;
    // The subtraction is unsigned and relies on List having sized number_width for the longest
    // number.
    PaintTo(marker, std::string(static_cast<std::size_t>(style.number_width) - text.size(), ' ') + text, look);
    width = style.number_width;
  }
  if (IsTaskItem(item)) {
    const bool done = IsTaskChecked(item);
    if (style.ordered) marker += ' ';
    PaintTo(marker, done ? "[✓]" : "[ ]", Look{done ? Color::TaskDone : Color::TaskOpen, 0});
    width += style.ordered ? 4 : 3;
  } else if (!style.ordered) {
    // The bullets repeat after three levels, so list depth 3 shows "•" again.
    PaintTo(marker, kBullets[static_cast<std::size_t>(style.depth) % kBullets.size()], look);
    width = 1;
  }
  return {std::move(marker), width};
}

// Callers turn to Flat at kMaxDepth, so `depth` stays below it here. The contents last only until
// the next call for the same depth.
Lines& BlockRenderer::Nested(int depth) const {
  // A container at one depth lays out its children (one depth down) and
  // prefixes them before the next container at its depth begins.
  Lines& lines = nested_[static_cast<std::size_t>(depth)];
  lines.Clear();
  return lines;
}

// A block whose structure cannot be shown: its words, wrapped.
void BlockRenderer::Flat(cmark_node* node, const Frame& frame, Lines& out) const {
  // Does not go back through Block, so the layout recursion ends here.
  StyledText& text = FreshText();
  AppendPlainText(node, frame.base, text);
  Wrapped(text, frame.width, out);
}

void BlockRenderer::Wrapped(const StyledText& text, int width, Lines& out) const {
  // The spans are scratch data for this one text and are used up by the next line, before another
  // call overwrites them.
  BreakWords(text.Text(), width, spans_);
  text.EmitSpans(spans_, ink_, out);
}

std::string BlockRenderer::Paint(std::string_view text, Look look) const {
  std::string out;
  PaintTo(out, text, look);
  return out;
}

void BlockRenderer::PaintTo(std::string& out, std::string_view text, Look look) const {
  const std::string& open = ink_.Open(look);
  out += open;
  out += text;
  // A look without an opening sequence gets no reset either, so unstyled output stays free of
  // escapes.
  if (!open.empty()) out += style::kReset;
}

void BlockRenderer::Indent(const Lines& lines, const Prefix& first, const Prefix& rest, int width, Lines& out) {
  for (std::size_t i = 0; i < lines.Size(); ++i) {
    const Prefix& prefix = i == 0 ? first : rest;
    if (lines.Width(i) == 0) {
      // The blank form is one cell narrower than the full prefix: a quote's bar counts 1 of 2. An
      // empty one counts 0, which lets TrimTrailingBlanks still recognise the line as blank.
      out.Add(prefix.blank, prefix.blank.empty() ? 0 : width - 1);
    } else {
      std::string& text = out.Begin();
      text += prefix.text;
      text += lines.Text(i);
      out.End(lines.Width(i) + width);
    }
  }
}

}  // namespace dovrel::markdown
