// The answer of the turn in progress as the chat screen shows it. While the
// answer fits the live region's answer area it is shown there whole, and at
// its end printed above with the footer line first, as short answers always
// were. Once it no longer fits, its final blocks go to the scroll-back as
// they complete (the "◆ model" line before the first), so the start of a long
// answer can be read while the rest arrives, and the live region keeps only
// the block still open. Built on the streaming Markdown document: each block
// is laid out once, a whole answer costs time linear in its length.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/stream.hpp"

namespace dovrel::repl {

class AnswerStream {
 public:
  /// Renders with the chat renderer's `options`, code blocks numbered for
  /// "/copy code N" unless `numbers` hides them; nullopt when the renderer
  /// cannot be built.
  static std::optional<AnswerStream> New(markdown::Options options,
                                         markdown::CodeNumbers numbers = markdown::CodeNumbers::Shown);

  void Append(std::string_view piece) { doc_.Append(piece); }

  /// Takes the blocks that became final. Returns the text to print above the
  /// live region now ("" for nothing): once the answer is taller than
  /// `budget` lines, `header` and every final block so far, and after that
  /// each new final block.
  std::string Frame(int budget, std::string_view header);
  /// What the live region shows of the answer: all of it while nothing is
  /// printed above, the open block after that.
  const std::string& Live() const { return live_; }
  /// Part of the answer is in the scroll-back.
  bool Printed() const { return printed_; }

  /// The answer ended (completely, by esc or by an error). Returns the rest:
  /// the whole rendering when nothing was printed yet, otherwise the blocks
  /// not yet printed, with the blank line that separates them ("" when none).
  std::string End();

  /// A new terminal width: printed blocks stay as they are, the rest is laid
  /// out again with `options`.
  void Resize(markdown::Options options);

 private:
  AnswerStream(markdown::StreamDocument doc, markdown::CodeNumbers numbers) : doc_(std::move(doc)), numbers_(numbers) {}

  markdown::StreamDocument doc_;
  markdown::CodeNumbers numbers_;
  std::vector<std::string> held_;  // final blocks shown live, not printed yet
  std::string live_;
  bool printed_ = false;
};

}  // namespace dovrel::repl
