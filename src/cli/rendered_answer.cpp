#include "cli/rendered_answer.hpp"

#include <algorithm>

#include "client/answer_limit.hpp"
#include "runtime/renderer.hpp"

namespace dovrel::cli {
namespace {

// The last `rows` lines of `text`.
std::string_view LastRows(std::string_view text, int rows) {
  std::size_t pos = text.size();
  for (int seen = 0; pos > 0; --pos) {
    if (text[pos - 1] == '\n' && ++seen == rows) return text.substr(pos);
  }
  return text;
}

}  // namespace

Result<RenderedAnswer> RenderedAnswer::New(std::FILE* out, int width, int height, markdown::Palette palette,
                                           style::Profile profile) {
  // One column spare: a line filling the last column would leave the cursor
  // waiting to wrap, and terminals differ in what they do next.
  auto doc = markdown::StreamDocument::New({.width = width - 1, .palette = std::move(palette), .profile = profile});
  if (!doc) return Fail(doc.error());
  return RenderedAnswer(out, std::move(*doc), std::max(height, 2));
}

void RenderedAnswer::Write(std::string_view piece) {
  // Rendering keeps the whole answer: past the limit the rest is dropped.
  const std::string_view kept = client::FitAnswer(appended_, piece);
  cut_ = cut_ || kept.size() < piece.size();
  if (kept.empty()) return;
  appended_ += kept.size();
  doc_.Append(kept);
  pending_ = true;
}

void RenderedAnswer::Flush() {
  // Pieces that arrived together are drawn together, at once: the reader
  // sees each as soon as it is there, and a burst costs one frame.
  if (pending_) Draw();
}

void RenderedAnswer::End() {
  doc_.End();
  Draw();  // every block ends with its line break
  if (!printed_) std::fputs("\n", out_);
  if (cut_) std::fputs("\n… the answer passed 4 MiB: the rest is not shown\n", out_);
  std::fflush(out_);
}

void RenderedAnswer::Draw() {
  pending_ = false;
  std::string frame(runtime::kSyncOn);
  if (open_rows_ > 0) {  // back to the open block's first row, and clear from there
    frame += '\r';
    if (open_rows_ > 1) frame += "\x1b[" + std::to_string(open_rows_ - 1) + "A";
    frame += runtime::EraseRows(open_rows_);
  }
  for (const std::string& block : doc_.TakeFinal()) {
    if (printed_) frame += '\n';  // a blank line between blocks
    frame += block;
    frame += '\n';
    printed_ = true;
  }
  // The open block goes below the final ones, its last rows only when it is
  // taller than the window: rows that scrolled away could not be redrawn.
  std::string open = doc_.Open();
  if (!open.empty() && printed_) open.insert(0, "\n");
  const std::string_view shown = LastRows(open, height_ - 1);
  frame += shown;
  open_rows_ = shown.empty() ? 0 : static_cast<int>(std::count(shown.begin(), shown.end(), '\n')) + 1;
  frame += runtime::kSyncOff;
  std::fwrite(frame.data(), 1, frame.size(), out_);
  std::fflush(out_);
}

}  // namespace dovrel::cli
