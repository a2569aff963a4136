// `--code`: only the contents of the answer's fenced code blocks, picked out
// of the Markdown while it streams, so each line can be passed on as soon as
// it is complete.
#pragma once

#include <string>
#include <string_view>

namespace dovrel::cli {

/// Reads Markdown in pieces of any size and gives back the lines inside its
/// fenced code blocks, without the fences. A fence is a line of at least three
/// backticks or tildes, after any indentation (answers nest fences in lists);
/// a backtick fence's info text holds no backtick. A block ends at a line of
/// the same character, at least as long, with nothing but blanks after it,
/// or at the end of the text. Content lines lose up to the opening fence's
/// indentation. Blocks are separated by one empty line.
class CodeBlocks {
 public:
  /// The code lines completed by `piece` (each with its line break).
  std::string Feed(std::string_view piece);
  /// The end of the text: an unfinished last line of an open block, with a
  /// line break.
  std::string Finish();
  /// True once a code block has begun.
  bool Found() const { return blocks_ > 0; }

 private:
  void Line(std::string_view text, std::string& out);

  std::string partial_;  // the text after the last line break
  int blocks_ = 0;
  bool inside_ = false;
  char fence_char_ = 0;
  size_t fence_len_ = 0;
  size_t indent_ = 0;
};

}  // namespace dovrel::cli
