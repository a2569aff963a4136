// The one-shot answer shown as rendered Markdown in a terminal (`--render`,
// or `render = true` in the settings). Blocks that are final are printed
// once and stay where they are, so the terminal's scroll-back holds them as
// they arrive; the block still arriving is redrawn in place below them, once
// per block of pieces that arrived together from the network. At the end,
// also after ctrl+c, the rest is printed rendered and the answer reads as one
// document with nothing drawn twice.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/answer_out.hpp"
#include "core/error.hpp"
#include "markdown/stream.hpp"

namespace dovrel::cli {

class RenderedAnswer final : public AnswerSink {
 public:
  /// For a terminal `width` × `height` cells, in the colours of `palette`
  /// as `profile` can show them. Fails when the width leaves no room.
  static Result<RenderedAnswer> New(std::FILE* out, int width, int height, markdown::Palette palette = {},
                                    style::Profile profile = style::Profile::NoColor);

  void Write(std::string_view piece) override;
  /// Draws what was written since the last draw.
  void Flush() override;
  /// Prints what is left; the last line ends with a line break.
  void End() override;

 private:
  RenderedAnswer(std::FILE* out, markdown::StreamDocument doc, int height)
      : out_(out), doc_(std::move(doc)), height_(height) {}

  // Replaces the open block on screen with the final blocks that are new
  // and then the open block as it is now.
  void Draw();

  std::FILE* out_;
  markdown::StreamDocument doc_;
  int height_;
  bool pending_ = false;      // written since the last draw
  bool printed_ = false;      // a final block is on screen
  std::size_t appended_ = 0;  // bytes given to the document
  bool cut_ = false;          // the answer passed client::kMaxAnswerBytes
  int open_rows_ = 0;         // rows the open block takes on screen, the cursor on its last
};

}  // namespace dovrel::cli
