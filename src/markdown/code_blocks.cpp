#include "markdown/code_blocks.hpp"

#include <algorithm>

#include "markdown/cmark_tree.hpp"

namespace dovrel::markdown {
namespace {

/// An open tail this short is parsed again for every new line; a longer one
/// once a part of its size as large as this fraction has arrived, so a very
/// long block costs time linear in its length, not quadratic.
constexpr std::size_t kSmallTail = 16 * 1024;
constexpr std::size_t kGrowthFraction = 8;

/// Calls `each` with every code block of `document` in document order.
template <typename Fn>
void ForEachCodeBlock(cmark_node* document, Fn each) {
  IterPtr iter(cmark_iter_new(document));
  for (cmark_event_type event = cmark_iter_next(iter.get()); event != CMARK_EVENT_DONE;
       event = cmark_iter_next(iter.get())) {
    cmark_node* node = cmark_iter_get_node(iter.get());
    if (event == CMARK_EVENT_ENTER && KindOf(node) == NodeKind::CodeBlock) each(node);
  }
}

Result<Document> ParseText(std::string_view markdown) {
  auto extensions = GfmExtensions();
  if (!extensions) return Fail(extensions.error());
  return Parse(markdown, *extensions);
}

/// The byte where line `line` (1-based) of `text` begins.
std::size_t LineStart(std::string_view text, int line) {
  std::size_t pos = 0;
  for (int n = 1; n < line && pos != std::string_view::npos; ++n) {
    pos = text.find('\n', pos);
    if (pos != std::string_view::npos) ++pos;
  }
  return pos == std::string_view::npos ? text.size() : pos;
}

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

/// Line `number` (1-based) of `text`, or "" when there is none.
std::string_view LineOf(std::string_view text, int number) {
  if (number < 1) return {};
  std::size_t start = 0;
  for (int line = 1; line < number; ++line) {
    start = text.find('\n', start);
    if (start == std::string_view::npos) return {};
    ++start;
  }
  const std::size_t end = text.find('\n', start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace

std::vector<CodeBlock> CodeBlockRecords(std::string_view markdown) {
  std::vector<CodeBlock> blocks;
  const auto document = ParseText(markdown);
  if (!document) return blocks;
  ForEachCodeBlock(document->Root(), [&](cmark_node* node) {
    CodeBlock block;
    block.code = LiteralOf(node);
    if (block.code.ends_with('\n')) block.code.pop_back();
    block.info = Trim(FenceInfoOf(node));
    // Answers often leave one blank line between a path line and its block.
    const int start = cmark_node_get_start_line(node);
    block.lead = Trim(LineOf(markdown, start - 1));
    if (block.lead.empty()) block.lead = Trim(LineOf(markdown, start - 2));
    blocks.push_back(std::move(block));
  });
  return blocks;
}

std::vector<std::string> CodeBlocks(std::string_view markdown) {
  std::vector<std::string> texts;
  for (CodeBlock& block : CodeBlockRecords(markdown)) texts.push_back(std::move(block.code));
  return texts;
}

std::string CodeBlockStream::Feed(std::string_view piece) {
  text_ += piece;
  const std::size_t end = text_.rfind('\n') + 1;  // 0 without a line break
  if (end <= parsed_) return {};
  const std::size_t grown = end - parsed_;
  if (end > kSmallTail && grown * kGrowthFraction < end) return {};
  return Scan(end);
}

std::string CodeBlockStream::Finish() {
  if (!text_.empty() && !text_.ends_with('\n')) text_ += '\n';
  std::string out = Scan(text_.size());
  text_.clear();
  parsed_ = 0;
  shown_.clear();
  return out;
}

std::string CodeBlockStream::Scan(std::size_t end) {
  parsed_ = end;
  const std::string_view lines(text_.data(), end);
  const auto document = ParseText(lines);
  if (!document) return {};
  std::string out;
  std::size_t index = 0;
  ForEachCodeBlock(document->Root(), [&](cmark_node* node) {
    const std::string_view code = LiteralOf(node);
    if (index == shown_.size()) {
      shown_.push_back(0);
      if (blocks_++ > 0) out += '\n';
    }
    std::size_t& shown = shown_[index++];
    if (code.size() > shown) out += code.substr(shown);
    shown = std::max(shown, code.size());
  });
  // Every top-level block before the last one is final: its code is out,
  // and nothing after it needs it.
  // (Footnote definitions are moved to the end: then nothing is cut.)
  cmark_node* last = cmark_node_last_child(document->Root());
  if (last == nullptr || KindOf(last) == NodeKind::FootnoteDefinition) return out;
  const int line = cmark_node_get_start_line(last);
  if (line <= 1) return out;
  const std::size_t cut = LineStart(lines, line);
  std::size_t kept = 0;  // code blocks of the last top-level block
  ForEachCodeBlock(last, [&](cmark_node*) { ++kept; });
  shown_.erase(shown_.begin(), shown_.end() - static_cast<std::ptrdiff_t>(std::min(kept, shown_.size())));
  text_.erase(0, cut);
  parsed_ -= cut;
  return out;
}

}  // namespace dovrel::markdown
