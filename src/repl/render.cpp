// Markdown for answers: one renderer per terminal width, rebuilt on resize.
#include <algorithm>

#include "repl/model.hpp"
#include "style/style.hpp"
#include "ui/answer_palette.hpp"

namespace dovrel::repl {

markdown::Options RendererOptions(int width, const ui::Theme& theme, const Options& terminal) {
  return {.width = std::max(20, width - 6),
          .palette = ui::AnswerPalette(theme, terminal.background),
          .profile = terminal.profile,
          .ascii = terminal.plain};
}

std::optional<markdown::Renderer> NewRenderer(int width, const ui::Theme& theme, const Options& terminal) {
  auto built = markdown::Renderer::New(RendererOptions(width, theme, terminal));
  if (!built) return std::nullopt;
  return std::move(*built);
}

std::string Model::Render(std::string_view text) {
  if (md) {
    if (auto out = md->Render(text)) return std::move(*out);
  }
  // Raw text from the service is shown as it is, but never as terminal controls.
  return style::Sanitize(text);
}

}  // namespace dovrel::repl
