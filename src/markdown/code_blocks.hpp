// The code blocks of a Markdown text, as written: what "/copy code N" copies
// and what "/apply N" and "/run N" act on, numbered the same way.
#pragma once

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

}  // namespace dovrel::markdown
