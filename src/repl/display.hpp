// What the chat screen draws with: the terminal's size, the styles of the
// theme, the answer renderer built for that width, the time the update loop
// last saw and the frame counter with its tick. One value, handed to the
// parts that draw or render instead of the whole screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "markdown/renderer.hpp"
#include "repl/messages.hpp"
#include "runtime/program.hpp"
#include "style/style.hpp"
#include "ui/answer_palette.hpp"
#include "ui/styles.hpp"

namespace dovrel::repl {

using Clock = std::chrono::steady_clock;

/// Period of the frame tick that animates the live view.
inline constexpr std::chrono::milliseconds kFramePeriod{80};

/// How answers are rendered for a terminal `width` cells wide, in the colours
/// of `theme` made for the terminal's `background` and colour `profile`;
/// tables and rules in ASCII when `ascii` (plain mode).
markdown::Options RendererOptions(int width, const ui::Theme& theme, ui::Background background, style::Profile profile,
                                  bool ascii = false);

/// The Markdown renderer for a terminal `width` cells wide, in the colours of
/// `theme` made for the terminal's `background` and colour `profile`; nullopt
/// when it cannot be built (answers are then shown as plain text).
std::optional<markdown::Renderer> NewRenderer(int width, const ui::Theme& theme, ui::Background background,
                                              style::Profile profile, bool ascii = false);

/// The notice of a failure: "✗ " and the error's text, in the `Error`
/// style. Error texts may carry the service's own words: never shown as
/// terminal controls.
std::string ErrorNotice(const Error& err, const ui::Styles& s);

/// 80 ms, then a FrameMsg.
runtime::Cmd FrameTick();

struct Display {
  /// A new terminal size: the renderer is built again for its width.
  void Resize(const runtime::WindowSizeMsg& size);
  /// New styles; the renderer follows them once the screen has a width.
  void SetStyles(ui::Styles styles);
  /// `markdown` rendered for the current width, or unchanged without a renderer.
  std::string Render(std::string_view markdown);
  /// How the renderer lays answers out at the current width.
  markdown::Options RenderOptions() const { return RendererOptions(w, s.theme, background, profile, plain); }
  /// Starts the frame tick chain unless one is running.
  runtime::Cmd StartTicking();
  /// A frame tick: one frame more, and its time is the screen's now.
  void OnFrame(const FrameMsg& tick);
  /// Reads the clock into `now`.
  void ReadClock() { now = clock(); }

  ui::Styles s;
  int w = 0;  // terminal size; 0 until the first WindowSizeMsg
  int h = 0;
  std::optional<markdown::Renderer> md;  // built for `w`
  Clock::time_point now{};               // the latest time the update loop saw: a frame's, or the clock's
  std::int64_t frame = 0;
  bool ticking = false;                              // a frame tick is scheduled
  std::function<Clock::time_point()> clock;          // the services' steady clock
  ui::Background background = ui::Background::Dark;  // the terminal's, found at start: answers are made for it
  style::Profile profile = style::Profile::NoColor;  // the colours the terminal shows, for the answers
  bool plain = false;  // plain mode: answers printed block by block once final, their tables and rules in ASCII
};

}  // namespace dovrel::repl
