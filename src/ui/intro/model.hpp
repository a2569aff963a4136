// The animated intro as a screen model of the terminal runtime: rain, the
// logo assembling from flying particles, the tagline and the boot lines typing
// out while the steps run, and a progress bar. Everything is painted into a
// cell grid each frame; all times are measured from `start`.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "runtime/program.hpp"
#include "ui/intro/boot.hpp"
#include "ui/intro/grid.hpp"
#include "ui/intro/intro.hpp"
#include "ui/intro/pcg.hpp"
#include "ui/intro/rain.hpp"

namespace dovrel::intro {

using std::chrono::nanoseconds;

/// Marks a time that has not happened yet (a line not started, a result not in).
inline constexpr nanoseconds kUnset{-1};

/// One logo character's flight: start point as fractions of the screen, and
/// how long after the logo phase begins it takes off.
struct particle {
  double sx = 0;
  double sy = 0;
  nanoseconds delay{0};
};

/// A step's result, delivered from its background task.
struct stepMsg {
  std::size_t i = 0;
  Result res;
};

/// One animation frame.
struct tickMsg {
  Clock::time_point t;
};

/// Where everything sits on a w × h screen for n steps.
struct layout {
  int top = 0;
  int logoX = 0;
  int taglineX = 0;
  int bootX = 0;
  int barX = 0;
  int logoY() const { return top; }
  int taglineY() const { return top + 6; }
  int bootY() const { return top + 8; }
  int barY(int n) const { return top + n + 10; }
};

class model : public runtime::Model {
 public:
  model(Context ctx, Options opt, pcg rng);

  runtime::Cmd Init() override;
  runtime::Cmd Update(const runtime::Msg& msg) override;
  std::string View() override;

  /// Starts the boot lines that are due at `elapsed`, in order.
  void schedule();
  /// When line i's value starts typing, or kUnset.
  nanoseconds valueStart(std::size_t i) const;
  /// When line i's value has typed out, or kUnset.
  nanoseconds lineEnd(std::size_t i) const;
  bool allResolved() const;
  bool finished() const;
  /// The estimated end of the intro, for the progress bar.
  nanoseconds expectedEnd() const;
  layout place() const;

  Context ctx;
  Options opt;
  pcg rng;
  int w = 0;
  int h = 0;
  intro::grid grid;
  intro::rain rain;
  Clock::time_point start;
  nanoseconds elapsed{0};
  /// Six rows of code points; the width is the first row's length.
  std::vector<std::u32string> logo;
  std::vector<std::vector<particle>> particles;
  std::vector<Result> results;
  std::vector<nanoseconds> resolvedAt;
  std::vector<nanoseconds> lineStart;
  bool skipped = false;
  bool aborted = false;

 private:
  runtime::Cmd onKey(const runtime::KeyMsg& key);
  runtime::Cmd onStep(const stepMsg& msg);
  runtime::Cmd onTick(const tickMsg& msg);
  int logoWidth() const;
  void drawLogo(const layout& at);
  void drawTagline(const layout& at);
  void drawBoot(const layout& at);
  void drawProgress(const layout& at);
};

/// The intro's model before it runs: logo, particles and per-step slots.
model newModel(Context ctx, Options opt, pcg rng);

}  // namespace dovrel::intro
