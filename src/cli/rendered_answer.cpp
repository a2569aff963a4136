#include "cli/rendered_answer.hpp"

#include <algorithm>

namespace dovrel::cli {
namespace {

// Terminals that know it show a frame only once it is complete.
constexpr std::string_view kBeginFrame = "\x1b[?2026h";
constexpr std::string_view kEndFrame = "\x1b[?2026l";

// The last `rows` lines of `text`.
std::string_view LastRows(std::string_view text, int rows) {
  std::size_t pos = text.size();
  for (int seen = 0; pos > 0; --pos) {
    if (text[pos - 1] == '\n' && ++seen == rows) return text.substr(pos);
  }
  return text;
}

}  // namespace

Result<RenderedAnswer> RenderedAnswer::New(std::FILE* out, int width, int height,
                                           std::chrono::milliseconds redraw_every) {
  // One column spare: a line filling the last column would leave the cursor
  // waiting to wrap, and terminals differ in what they do next.
  auto doc = markdown::StreamDocument::New({.width = width - 1});
  if (!doc) return Fail(doc.error());
  return RenderedAnswer(out, std::move(*doc), std::max(height, 2), redraw_every);
}

void RenderedAnswer::Write(std::string_view piece) {
  doc_.Append(piece);
  const auto now = std::chrono::steady_clock::now();
  if (now - drawn_at_ < redraw_every_) return;
  drawn_at_ = now;
  Draw();
}

void RenderedAnswer::End() {
  doc_.End();
  Draw();  // every block ends with its line break
  if (!printed_) std::fputs("\n", out_);
  std::fflush(out_);
}

void RenderedAnswer::Draw() {
  std::string frame(kBeginFrame);
  if (open_rows_ > 0) {  // back to the open block's first row, and clear from there
    frame += '\r';
    if (open_rows_ > 1) frame += "\x1b[" + std::to_string(open_rows_ - 1) + "A";
    frame += "\x1b[J";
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
  frame += kEndFrame;
  std::fwrite(frame.data(), 1, frame.size(), out_);
  std::fflush(out_);
}

}  // namespace dovrel::cli
