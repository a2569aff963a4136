// The animated intro as a screen model of the terminal runtime: rain, the
// logo assembling from flying particles, the tagline and the boot lines typing
// out while the steps run, and a progress bar. Everything is painted into a
// cell grid each frame; all times are measured from `start`.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "intro/boot.hpp"
#include "intro/grid.hpp"
#include "intro/intro.hpp"
#include "intro/pcg.hpp"
#include "intro/rain.hpp"
#include "runtime/program.hpp"

namespace dovrel::intro {

using std::chrono::nanoseconds;

/// Marks a time that has not happened yet (a line not started, a result not in).
inline constexpr nanoseconds kUnset{-1};

/// One logo character's flight: start point as fractions of the screen, and
/// how long after the logo phase begins it takes off.
struct Particle {
  double sx = 0;
  double sy = 0;
  nanoseconds delay{0};
};

/// A step's result, delivered from its background task.
struct StepMsg {
  std::size_t i = 0;
  Result res;
};

/// One animation frame.
struct TickMsg {
  Clock::time_point t;
};

/// Where everything sits on a w × h screen for n steps.
struct Layout {
  int top = 0;
  int logo_x = 0;
  int tagline_x = 0;
  int boot_x = 0;
  int bar_x = 0;
  int LogoY() const { return top; }
  int TaglineY() const { return top + 6; }
  int BootY() const { return top + 8; }
  int BarY(int n) const { return top + n + 10; }
};

class Model : public runtime::Model {
 public:
  Model(Context ctx, Options opt, Pcg rng);

  runtime::Cmd Init() override;
  runtime::Cmd Update(const runtime::Msg& msg) override;
  std::string View() override;

  /// Starts the boot lines that are due at `elapsed`, in order.
  void Schedule();
  /// When line i's value starts typing, or kUnset.
  nanoseconds ValueStart(std::size_t i) const;
  /// When line i's value has typed out, or kUnset.
  nanoseconds LineEnd(std::size_t i) const;
  bool AllResolved() const;
  bool Finished() const;
  /// The estimated end of the intro, for the progress bar.
  nanoseconds ExpectedEnd() const;
  Layout Place() const;

  Context ctx;
  Options opt;
  Pcg rng;
  int w = 0;
  int h = 0;
  intro::Grid grid;
  intro::Rain rain;
  Clock::time_point start;
  nanoseconds elapsed{0};
  /// Six rows of code points; the width is the first row's length.
  std::vector<std::u32string> logo;
  std::vector<std::vector<Particle>> particles;
  std::vector<Result> results;
  std::vector<nanoseconds> resolved_at;
  std::vector<nanoseconds> line_start;
  bool skipped = false;
  bool aborted = false;

 private:
  runtime::Cmd OnKey(const runtime::KeyMsg& key);
  runtime::Cmd OnStep(const StepMsg& msg);
  runtime::Cmd OnTick(const TickMsg& msg);
  int LogoWidth() const;
  void DrawLogo(const Layout& at);
  void DrawTagline(const Layout& at);
  void DrawBoot(const Layout& at);
  void DrawProgress(const Layout& at);
};

/// The intro's model before it runs: logo, particles and per-step slots.
Model NewModel(Context ctx, Options opt, Pcg rng);

}  // namespace dovrel::intro
