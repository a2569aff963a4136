// A streamed answer as a terminal shows it, for the chat screen and the
// one-shot's `--render` alike. The final blocks go to the scroll-back once
// and stay there; the rest is drawn live below them and redrawn as it grows.
// A caller says how many lines its live part may hold whole: while the
// answer fits, nothing is committed (the chat screen prints a short answer
// whole at its end, under its footer line); once it no longer fits, the
// final blocks so far are committed under a header line, and from then on
// each final block as it completes, the live part keeping only the block
// still open. With room for nothing (0) every final block is committed at
// once, as the one-shot prints. Built on the streaming Markdown document:
// each block is laid out once, a whole answer costs time linear in its length.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "markdown/renderer.hpp"
#include "markdown/stream.hpp"

namespace dovrel::markdown {

/// The last `count` lines of `text` (all of it when it has fewer), found
/// from the end so a long text costs only what is kept: what a live region
/// of `count` rows shows of a text taller than itself.
std::string_view LastLines(std::string_view text, int count);

class AnswerPresenter {
 public:
  /// Renders with `options`, code blocks numbered or not; fails like
  /// `Renderer::New`.
  static Result<AnswerPresenter> New(Options options, CodeNumbers numbers);

  void Append(std::string_view piece) { doc_.Append(piece); }

  /// Takes the blocks that became final. Returns the text to commit to the
  /// scroll-back now ("" for nothing): once the answer is taller than
  /// `hold` lines, `header` (on a line of its own unless empty) and every
  /// final block so far, and after that each new final block, a blank line
  /// before it.
  std::string Frame(int hold, std::string_view header = {});
  /// What the live part shows of the answer: all of it while nothing is
  /// committed, the open block after that.
  const std::string& Live() const { return live_; }
  /// Part of the answer is in the scroll-back.
  bool Printed() const { return printed_; }

  /// The answer ended (completely, by esc or by an error). Returns the rest:
  /// the whole rendering when nothing was committed yet, otherwise the
  /// blocks not yet committed, with the blank line that separates them (""
  /// when none).
  std::string End();

  /// A new terminal width: committed blocks stay as they are, the rest is
  /// laid out again with `options`.
  void Resize(Options options);

 private:
  AnswerPresenter(StreamDocument doc, CodeNumbers numbers) : doc_(std::move(doc)), numbers_(numbers) {}

  StreamDocument doc_;
  CodeNumbers numbers_;
  std::vector<std::string> held_;  // final blocks shown live, not committed yet
  std::string live_;
  bool printed_ = false;
};

}  // namespace dovrel::markdown
