// Markdown for answers: one renderer per terminal width, rebuilt on resize.
#include <algorithm>

#include "repl/model.hpp"
#include "style/style.hpp"
#include "ui/background.hpp"

namespace dovrel::repl {

markdown::Options RendererOptions(int width, const ui::Theme& theme, bool ascii) {
  markdown::Options options{.width = std::max(20, width - 6),
                            .palette = ui::AnswerPalette(theme, ui::AnswerBackground())};
  options.ascii = ascii;
  return options;
}

std::optional<markdown::Renderer> NewRenderer(int width, const ui::Theme& theme, bool ascii) {
  auto built = markdown::Renderer::New(RendererOptions(width, theme, ascii));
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
