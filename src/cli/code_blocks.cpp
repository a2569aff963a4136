/*
 * Extracts the contents of fenced blocks from Markdown that arrives in arbitrary pieces. Feed
 * joins each piece to the kept remainder and hands complete lines to Line, which tracks the open
 * fence and appends content. Finish hands over a last line that had no break.
 */
#include "cli/code_blocks.hpp"

#include <algorithm>

namespace dovrel::cli {
namespace {

constexpr std::string_view kBlanks = " \t";

struct Fence {
  char ch = 0;
  size_t len = 0;
  size_t indent = 0;
  std::string_view rest;  // what follows the fence characters
};

/// The fence `text` (one line without its break) starts with, if any.
Fence FenceOf(std::string_view text) {
  Fence f;
  f.indent = text.find_first_not_of(kBlanks);
  if (f.indent == std::string_view::npos) return {};
  const char c = text[f.indent];
  if (c != '`' && c != '~') return {};
  // For "  ```cpp" the indent is 2, the length 3 and the rest "cpp".
  const size_t end = text.find_first_not_of(c, f.indent);
  const size_t len = (end == std::string_view::npos ? text.size() : end) - f.indent;
  if (len < 3) return {};
  f.ch = c;
  f.len = len;
  f.rest = text.substr(f.indent + len);
  return f;
}

std::string_view WithoutCR(std::string_view text) {
  return text.ends_with('\r') ? text.substr(0, text.size() - 1) : text;
}

}  // namespace

std::string CodeBlocks::Feed(std::string_view piece) {
  std::string out;
  partial_ += piece;
  size_t start = 0;
  for (size_t nl; (nl = partial_.find('\n', start)) != std::string::npos; start = nl + 1) {
    Line(std::string_view(partial_).substr(start, nl - start), out);
  }
  // Erased only after the loop, because Line receives views into partial_.
  partial_.erase(0, start);
  return out;
}

std::string CodeBlocks::Finish() {
  std::string out;
  if (!partial_.empty()) Line(partial_, out);
  partial_.clear();
  return out;
}

void CodeBlocks::Line(std::string_view text, std::string& out) {
  const Fence f = FenceOf(WithoutCR(text));
  if (!inside_) {
    // A line such as "```x```" is inline code, not an opening fence; tildes have no such limit.
    if (f.ch == 0 || (f.ch == '`' && f.rest.find('`') != std::string_view::npos)) return;
    if (blocks_++ > 0) out += '\n';
    inside_ = true;
    fence_char_ = f.ch;
    fence_len_ = f.len;
    indent_ = f.indent;
    return;
  }
  if (f.ch == fence_char_ && f.len >= fence_len_ && f.rest.find_first_not_of(kBlanks) == std::string_view::npos) {
    inside_ = false;
    return;
  }
  // Up to the fence's indentation comes off, never more than the line has.
  const size_t cut = std::min(indent_, std::min(text.find_first_not_of(kBlanks), text.size()));
  // A line of blanks is cut by at most its own length: three spaces under a fence indented by 4
  // leave an empty line.
  out += text.substr(cut);
  out += '\n';
}

}  // namespace dovrel::cli
