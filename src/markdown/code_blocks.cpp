#include "markdown/code_blocks.hpp"

#include "markdown/cmark_tree.hpp"

namespace dovrel::markdown {
namespace {

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

/// Line `number` (1-based) of `text`, or "" when there is none.
std::string_view LineOf(std::string_view text, int number) {
  if (number < 1) return {};
  size_t start = 0;
  for (int line = 1; line < number; ++line) {
    start = text.find('\n', start);
    if (start == std::string_view::npos) return {};
    ++start;
  }
  const size_t end = text.find('\n', start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace

std::vector<CodeBlock> CodeBlockRecords(std::string_view markdown) {
  std::vector<CodeBlock> blocks;
  auto extensions = GfmExtensions();
  if (!extensions) return blocks;
  auto document = Parse(markdown, *extensions);
  if (!document) return blocks;
  IterPtr iter(cmark_iter_new(document->get()));
  for (cmark_event_type event = cmark_iter_next(iter.get()); event != CMARK_EVENT_DONE;
       event = cmark_iter_next(iter.get())) {
    cmark_node* node = cmark_iter_get_node(iter.get());
    if (event != CMARK_EVENT_ENTER || KindOf(node) != NodeKind::CodeBlock) continue;
    CodeBlock block;
    block.code = LiteralOf(node);
    if (block.code.ends_with('\n')) block.code.pop_back();
    block.info = Trim(FenceInfoOf(node));
    // Answers often leave one blank line between a path line and its block.
    const int start = cmark_node_get_start_line(node);
    block.lead = Trim(LineOf(markdown, start - 1));
    if (block.lead.empty()) block.lead = Trim(LineOf(markdown, start - 2));
    blocks.push_back(std::move(block));
  }
  return blocks;
}

std::vector<std::string> CodeBlocks(std::string_view markdown) {
  std::vector<std::string> texts;
  for (CodeBlock& block : CodeBlockRecords(markdown)) texts.push_back(std::move(block.code));
  return texts;
}

}  // namespace dovrel::markdown
