#include "markdown/code_blocks.hpp"

#include "markdown/cmark_tree.hpp"

namespace dovrel::markdown {

std::vector<std::string> CodeBlocks(std::string_view markdown) {
  std::vector<std::string> blocks;
  auto extensions = GfmExtensions();
  if (!extensions) return blocks;
  auto document = Parse(markdown, *extensions);
  if (!document) return blocks;
  IterPtr iter(cmark_iter_new(document->get()));
  for (cmark_event_type event = cmark_iter_next(iter.get()); event != CMARK_EVENT_DONE;
       event = cmark_iter_next(iter.get())) {
    cmark_node* node = cmark_iter_get_node(iter.get());
    if (event != CMARK_EVENT_ENTER || KindOf(node) != NodeKind::CodeBlock) continue;
    std::string code(LiteralOf(node));
    if (code.ends_with('\n')) code.pop_back();
    blocks.push_back(std::move(code));
  }
  return blocks;
}

}  // namespace dovrel::markdown
