#include "cli/rendered_answer.hpp"

#include <algorithm>

#include "client/answer_limit.hpp"
#include "runtime/renderer.hpp"

namespace dovrel::cli {

Result<RenderedAnswer> RenderedAnswer::New(std::FILE* out, int width, int height, markdown::Palette palette,
                                           style::Profile profile) {
  // One column spare: a line filling the last column would leave the cursor
  // waiting to wrap, and terminals differ in what they do next.
  auto answer = markdown::AnswerPresenter::New({.width = width - 1, .palette = std::move(palette), .profile = profile},
                                               markdown::CodeNumbers::Hidden);
  if (!answer) return Fail(answer.error());
  return RenderedAnswer(out, std::move(*answer), std::max(height, 2));
}

void RenderedAnswer::Write(std::string_view piece) {
  // Rendering keeps the whole answer: past the limit the rest is dropped.
  const std::string_view kept = client::FitAnswer(appended_, piece);
  cut_ = cut_ || kept.size() < piece.size();
  if (kept.empty()) return;
  appended_ += kept.size();
  answer_.Append(kept);
  pending_ = true;
}

void RenderedAnswer::Flush() {
  // Pieces that arrived together are drawn together, at once: the reader
  // sees each as soon as it is there, and a burst costs one frame. Only the
  // open block stays in the window: a final block is printed at once.
  if (pending_) Draw(answer_.Frame(0));
}

void RenderedAnswer::End() {
  Draw(answer_.End());  // every block ends with its line break
  if (!printed_) std::fputs("\n", out_);
  if (cut_) std::fputs("\n… the answer passed 4 MiB: the rest is not shown\n", out_);
  std::fflush(out_);
}

void RenderedAnswer::Draw(std::string_view committed) {
  pending_ = false;
  std::string frame(runtime::kSyncOn);
  if (open_rows_ > 0) {  // back to the open block's first row, and clear from there
    frame += '\r';
    if (open_rows_ > 1) frame += "\x1b[" + std::to_string(open_rows_ - 1) + "A";
    frame += runtime::EraseRows(open_rows_);
  }
  if (!committed.empty()) {  // a blank line between blocks, from the presenter
    frame += committed;
    frame += '\n';
    printed_ = true;
  }
  // The open block goes below the final ones, its last rows only when it is
  // taller than the window: rows that scrolled away could not be redrawn.
  std::string open = answer_.Live();
  if (!open.empty() && printed_) open.insert(0, "\n");
  const std::string_view shown = markdown::LastLines(open, height_ - 1);
  frame += shown;
  open_rows_ = shown.empty() ? 0 : static_cast<int>(std::count(shown.begin(), shown.end(), '\n')) + 1;
  frame += runtime::kSyncOff;
  std::fwrite(frame.data(), 1, frame.size(), out_);
  std::fflush(out_);
}

}  // namespace dovrel::cli
