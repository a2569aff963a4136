// The terminal Markdown renderer: GitHub-flavoured Markdown in, styled
// terminal text out, laid out for a width in display cells. It knows nothing
// about the screen that shows the result.
//
//   auto renderer = markdown::Renderer::New({.width = 76});
//   if (renderer) text = renderer->Render(answer).value_or(answer);
//
// A renderer keeps the rendering of every top-level block it has seen, keyed
// by the block's source text: re-rendering a growing answer (as a streaming
// view does on every frame) re-parses it but lays out only the blocks that
// changed. The output is the same as a fresh renderer's, byte for byte.
// One renderer is used from one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "markdown/palette.hpp"
#include "style/style.hpp"

namespace dovrel::markdown {

/// What happens to code lines longer than the width.
enum class CodeOverflow {
  Wrap,  // continue on the next line, colours intact
  Clip,  // cut at the width
};

struct Options {
  int width = 80;  // cells per output line, margin included
  int margin = 2;  // blank cells before every line
  Palette palette{};
  style::Profile profile = style::Profile::NoColor;  // the terminal's, as its caller found it
  CodeOverflow code_overflow = CodeOverflow::Wrap;
};

class Renderer {
 public:
  /// Fails when the width leaves fewer than two cells for text (one wide
  /// character) or cmark-gfm lacks an extension.
  static Result<Renderer> New(Options options);

  Renderer(Renderer&&) noexcept;
  Renderer& operator=(Renderer&&) noexcept;
  ~Renderer();

  /// The rendering of `markdown`: no line wider than the width, no trailing
  /// line break, nothing of the source able to drive the terminal. Fails
  /// only when parsing fails; callers then show the raw text.
  Result<std::string> Render(std::string_view markdown);

 private:
  struct State;
  explicit Renderer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace dovrel::markdown
