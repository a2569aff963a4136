// The code blocks of a Markdown text, as the parser sees them: what
// "/copy code N" copies and "/apply N" and "/run N" act on, numbered the same
// way, and what `--code` passes on while the answer streams.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::markdown {

/// One code block as written in the answer.
struct CodeBlock {
  std::string code;  // without fences, indentation or final line break
  std::string info;  // the fence's info string ("cpp src/main.cpp"); empty for indented blocks
  // The line above the block, trimmed (the one above that when it is blank).
  std::string lead;
};

/// Every code block (fenced or indented, at any depth) in document order.
/// Empty when the text does not parse.
std::vector<CodeBlock> CodeBlockRecords(std::string_view markdown);

/// The text of every code block, as CodeBlockRecords numbers them.
std::vector<std::string> CodeBlocks(std::string_view markdown);

/// The same blocks read from Markdown that arrives in pieces of any size:
/// their lines come out once complete, each with its line break, blocks
/// separated by one empty line. Only whole lines are parsed, so a block's
/// text only ever grows; the text before the last top-level block is
/// dropped once that block has begun, as nothing after it can change it.
class CodeBlockStream {
 public:
  /// The code lines completed by `piece`.
  std::string Feed(std::string_view piece);
  /// The end of the text: what is left, an unfinished last line with a line break.
  std::string Finish();
  /// True once a code block has begun.
  bool Found() const { return blocks_ > 0; }

 private:
  /// Parses `text_` up to `end` and returns the code that grew since the
  /// last parse; drops the top-level blocks that are final.
  std::string Scan(std::size_t end);

  std::string text_;                // from the first top-level block not yet final
  std::size_t parsed_ = 0;          // bytes of `text_` parsed last time
  std::vector<std::size_t> shown_;  // bytes passed on of each code block in `text_`
  int blocks_ = 0;                  // code blocks begun in the whole text
};

}  // namespace dovrel::markdown
