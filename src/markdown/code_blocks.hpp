// The code blocks of a Markdown text, as written: what "/copy code N" copies.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dovrel::markdown {

/// The text of every code block (fenced or indented, at any depth) in
/// document order, without its fences, indentation or final line break.
/// Empty when the text does not parse.
std::vector<std::string> CodeBlocks(std::string_view markdown);

}  // namespace dovrel::markdown
