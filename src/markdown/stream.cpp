#include "markdown/stream.hpp"

#include <algorithm>
#include <utility>

#include "markdown/cmark_tree.hpp"
#include "markdown/held_spans.hpp"
#include "markdown/palette.hpp"
#include "style/style.hpp"

namespace dovrel::markdown {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// Closes every block of the definitions before the source rendered after
// them (a blank line, then a paragraph at the margin, which ends any list or
// quote) and renders as nothing: a definition-only paragraph leaves no node.
constexpr std::string_view kSeparator = "\n\n[dovrel stream boundary]: #\n\n";

// The end of the last complete line of `text`: a CR at the very end may be
// the first half of a CRLF, so it does not count yet.
std::size_t CompleteLines(std::string_view text) {
  std::size_t end = text.find_last_of("\r\n");
  if (end == kNone) return 0;
  if (text[end] == '\r' && end + 1 == text.size()) {
    if (end == 0) return 0;
    end = text.find_last_of("\r\n", end - 1);
    if (end == kNone) return 0;
  }
  return end + 1;
}

// A line whose text (after indentation, quote markers and a list marker)
// starts with "[": where a link reference definition can begin.
bool MayDefineReferences(std::string_view source) {
  if (source.find("]:") == kNone) return false;
  for (std::size_t line = 0; line < source.size();) {
    std::size_t i = source.find_first_not_of(" \t>", line);
    if (i != kNone && i < source.size() && (source[i] == '-' || source[i] == '*' || source[i] == '+')) ++i;
    while (i != kNone && i < source.size() && source[i] >= '0' && source[i] <= '9') ++i;
    if (i != kNone && i < source.size() && (source[i] == '.' || source[i] == ')')) ++i;
    if (i != kNone) i = source.find_first_not_of(" \t>", i);
    if (i != kNone && source[i] == '[') return true;
    line = source.find('\n', line);
    if (line == kNone) break;
    ++line;
  }
  return false;
}

// Later text can still change how `block` renders: it shows bracketed text
// that a later definition may turn into a link, or it holds a footnote.
bool AwaitsDefinitions(cmark_node* block) {
  IterPtr iter(cmark_iter_new(block));
  for (cmark_event_type event = cmark_iter_next(iter.get()); event != CMARK_EVENT_DONE;
       event = cmark_iter_next(iter.get())) {
    if (event != CMARK_EVENT_ENTER) continue;
    cmark_node* node = cmark_iter_get_node(iter.get());
    const cmark_node_type type = cmark_node_get_type(node);
    if (type == CMARK_NODE_FOOTNOTE_DEFINITION || type == CMARK_NODE_FOOTNOTE_REFERENCE) return true;
    if (type == CMARK_NODE_TEXT && LiteralOf(node).find('[') != std::string_view::npos) return true;
  }
  return false;
}

int CountCodeBlocks(cmark_node* block) {
  int count = 0;
  IterPtr iter(cmark_iter_new(block));
  for (cmark_event_type event = cmark_iter_next(iter.get()); event != CMARK_EVENT_DONE;
       event = cmark_iter_next(iter.get())) {
    count += event == CMARK_EVENT_ENTER && KindOf(cmark_iter_get_node(iter.get())) == NodeKind::CodeBlock;
  }
  return count;
}

// Where trailing lines starting with "|" begin in `text` (its size when the
// last line does not start with one): a table header still waiting for its
// delimiter row.
std::size_t TableLinesStart(std::string_view text) {
  const std::vector<std::size_t> lines = LineStarts(text);
  std::size_t keep = text.size();
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (*line == text.size()) continue;  // after the last line break
    const std::size_t first = text.find_first_not_of(' ', *line);
    if (first == kNone || first - *line > 3 || text[first] != '|') break;
    keep = *line;
  }
  return keep;
}

}  // namespace

std::string JoinBlocks(const std::vector<std::string>& blocks) {
  std::string out;
  for (const std::string& block : blocks) {
    if (!out.empty()) out += "\n\n";
    out += block;
  }
  return out;
}

Result<StreamDocument> StreamDocument::New(Options options, CodeNumbers numbers) {
  auto renderer = Renderer::New(options);
  if (!renderer) return Fail(renderer.error());
  return StreamDocument(std::move(*renderer), std::move(options), numbers);
}

std::vector<StreamDocument::Block> StreamDocument::BlocksOf(cmark_node* document, std::string_view parsed,
                                                            std::size_t prefix_size) {
  const std::vector<std::size_t> lines = LineStarts(parsed);
  std::vector<Block> blocks;
  for (cmark_node* node = cmark_node_first_child(document); node != nullptr; node = cmark_node_next(node)) {
    const int line = cmark_node_get_start_line(node);
    std::size_t start = kNone;
    if (line >= 1 && static_cast<std::size_t>(line) <= lines.size()) {
      start = lines[static_cast<std::size_t>(line) - 1];
      if (start < prefix_size) continue;  // a block of the definitions
      start -= prefix_size;
    }
    blocks.push_back({node, start});
  }
  return blocks;
}

void StreamDocument::Append(std::string_view piece) {
  if (piece.empty() || ended_) return;
  text_ += piece;
  stale_ = true;
}

void StreamDocument::End() {
  if (ended_) return;
  ended_ = true;
  stale_ = true;
}

std::vector<std::string> StreamDocument::TakeFinal() {
  Advance();
  return std::exchange(final_, {});
}

const std::string& StreamDocument::Open() {
  Advance();
  return open_;
}

Result<> StreamDocument::Reset(Options options) {
  auto renderer = Renderer::New(options);
  if (!renderer) return Fail(renderer.error());
  renderer_ = std::move(*renderer);
  options_ = std::move(options);
  SetDefinitions(std::move(definitions_));
  stale_ = true;
  return {};
}

std::string StreamDocument::RenderWithDefinitions(std::string_view source) {
  // Only bracketed text can use a definition.
  const bool with_definitions = !definitions_.empty() && source.find('[') != kNone;
  std::string input = with_definitions ? definitions_ + std::string(source) : std::string(source);
  auto out = renderer_.Render(input);
  if (!out) return style::Sanitize(source);  // parsing failed: the raw text, made inert
  if (!with_definitions || definitions_rendering_.empty()) return std::move(*out);
  // The definitions' own blocks come first, then a blank line.
  if (out->size() <= definitions_rendering_.size()) return {};
  return out->substr(definitions_rendering_.size() + 2);
}

void StreamDocument::SetDefinitions(std::string definitions) {
  definitions_ = std::move(definitions);
  definitions_rendering_.clear();
  if (definitions_.empty()) return;
  auto out = renderer_.Render(definitions_);
  if (out) definitions_rendering_ = std::move(*out);
}

bool StreamDocument::Settled(std::string_view source) const {
  if (source.find('[') == kNone) return true;
  const std::string parsed = definitions_ + std::string(source);
  auto document = Parse(parsed, GfmExtensions().value_or(std::span<cmark_syntax_extension* const>{}));
  if (!document) return false;
  const std::vector<Block> blocks = BlocksOf(document->Root(), parsed, definitions_.size());
  return std::none_of(blocks.begin(), blocks.end(), [](const Block& block) { return AwaitsDefinitions(block.node); });
}

void StreamDocument::Commit(std::size_t size, std::span<const Block> blocks) {
  const std::string_view source = std::string_view(text_).substr(committed_, size);
  std::string rendering = Numbered(RenderWithDefinitions(source), blocks, code_blocks_);
  if (!rendering.empty()) final_.push_back(std::move(rendering));
  if (MayDefineReferences(source)) SetDefinitions(definitions_ + std::string(source) + std::string(kSeparator));
  committed_ += size;
}

std::string StreamDocument::Numbered(std::string rendering, std::span<const Block> blocks, int& code_blocks) const {
  const int first = code_blocks + 1;
  for (const Block& block : blocks) code_blocks += CountCodeBlocks(block.node);
  // Only a range that is one top-level code block can be told apart in its rendering.
  if (numbers_ == CodeNumbers::Hidden || blocks.size() != 1 || KindOf(blocks[0].node) != NodeKind::CodeBlock) {
    return rendering;
  }
  const std::string digits = std::to_string(first);
  const auto margin = static_cast<std::size_t>(options_.margin);
  if (digits.size() > margin || !rendering.starts_with(std::string(margin, ' '))) return rendering;
  // The number sits in the margin of the block's first line, dim.
  const std::string colour = style::ForegroundSequence(options_.palette.comment, options_.profile);
  std::string mark = colour.empty() ? digits : colour + digits + std::string(style::kReset);
  mark.append(margin - digits.size(), ' ');
  return rendering.replace(0, margin, mark);
}

void StreamDocument::Advance() {
  if (!stale_) return;
  stale_ = false;
  const std::string_view rest = std::string_view(text_).substr(committed_);
  // Which blocks are final is decided on complete lines only: the end of a
  // line can still change what it starts ("-" an underline, "- x" a list).
  // Block boundaries do not depend on definitions: the open text alone.
  const std::string_view parsed = rest.substr(0, ended_ ? rest.size() : CompleteLines(rest));
  auto document = Parse(parsed, GfmExtensions().value_or(std::span<cmark_syntax_extension* const>{}));
  const std::vector<Block> blocks = document ? BlocksOf(document->Root(), parsed, 0) : std::vector<Block>{};

  std::size_t cut = 0;    // bytes of `rest` handed out
  std::size_t first = 0;  // the first block not handed out
  std::size_t latest = blocks.empty() || blocks[0].start == kNone ? 0 : blocks[0].start;
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    const std::size_t start = blocks[i].start;
    if (start == kNone || start <= latest) continue;  // no clean boundary here
    latest = start;
    // At the end too: a block waiting for a definition goes out with the
    // rest, which holds every definition there is.
    if (!Settled(rest.substr(cut, start - cut))) break;
    Commit(start - cut, std::span(blocks).subspan(first, i - first));
    cut = start;
    first = i;
  }
  const std::span<const Block> open_blocks = std::span(blocks).subspan(std::min(first, blocks.size()));
  if (ended_) {
    if (cut < rest.size()) Commit(rest.size() - cut, open_blocks);
    open_.clear();
    return;
  }
  const bool table_open = !blocks.empty() && KindOf(blocks.back().node) == NodeKind::Table;
  const std::string_view open = rest.substr(cut);
  const std::size_t shown = std::min(table_open ? open.size() : TableLinesStart(open), UnclosedSpanStart(open));
  RenderOpen(open.substr(0, shown), open_blocks, cut);
}

void StreamDocument::RenderOpen(std::string_view open, std::span<const Block> blocks, std::size_t offset) {
  if (numbers_ == CodeNumbers::Hidden || blocks.empty()) {
    open_ = RenderWithDefinitions(open);
    return;
  }
  // Block by block, so that code blocks can be numbered; the joined
  // renderings equal the rendering of the whole.
  open_.clear();
  int code_blocks = code_blocks_;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < blocks.size() && begin < open.size(); ++i) {
    std::size_t end = open.size();
    std::size_t next = i + 1;
    while (next < blocks.size() && (blocks[next].start == kNone || blocks[next].start - offset <= begin)) ++next;
    if (next < blocks.size()) end = std::min(end, blocks[next].start - offset);
    std::string rendering =
        Numbered(RenderWithDefinitions(open.substr(begin, end - begin)), blocks.subspan(i, next - i), code_blocks);
    if (!rendering.empty()) open_ += (open_.empty() ? "" : "\n\n") + rendering;
    begin = end;
    i = next - 1;
  }
}

}  // namespace dovrel::markdown
