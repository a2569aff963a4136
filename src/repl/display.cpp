// Markdown for answers, one renderer per terminal width, rebuilt on resize;
// and the frame tick that animates the live region.
#include "repl/display.hpp"

#include <algorithm>
#include <utility>

#include "style/style.hpp"

namespace dovrel::repl {

markdown::Options RendererOptions(int width, const ui::Theme& theme, ui::Background background, style::Profile profile,
                                  bool ascii) {
  return {.width = std::max(20, width - 6),
          .palette = ui::AnswerPalette(theme, background),
          .profile = profile,
          .ascii = ascii};
}

std::optional<markdown::Renderer> NewRenderer(int width, const ui::Theme& theme, ui::Background background,
                                              style::Profile profile, bool ascii) {
  auto built = markdown::Renderer::New(RendererOptions(width, theme, background, profile, ascii));
  if (!built) return std::nullopt;
  return std::move(*built);
}

std::string ErrorNotice(const Error& err, const ui::Styles& s) {
  return s.error.Render("✗ " + style::Sanitize(err.Message(), false));
}

runtime::Cmd FrameTick() {
  return runtime::Tick(kFramePeriod, [](Clock::time_point at) { return runtime::Msg(FrameMsg{at}); });
}

void Display::Resize(const runtime::WindowSizeMsg& size) {
  w = size.width;
  h = size.height;
  md = NewRenderer(w, s.theme, background, profile, plain);
}

void Display::SetStyles(ui::Styles styles) {
  s = std::move(styles);
  if (w > 0) md = NewRenderer(w, s.theme, background, profile, plain);  // answers follow a theme switch
}

std::string Display::Render(std::string_view text) {
  if (md) {
    if (auto out = md->Render(text)) return std::move(*out);
  }
  // Raw text from the service is shown as it is, but never as terminal controls.
  return style::Sanitize(text);
}

runtime::Cmd Display::StartTicking() {
  if (ticking) return {};
  ticking = true;
  return FrameTick();
}

void Display::OnFrame(const FrameMsg& tick) {
  ++frame;
  now = tick.at;
}

}  // namespace dovrel::repl
