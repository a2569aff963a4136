#include "ui/intro/intro.hpp"

#include <chrono>

#include "runtime/program.hpp"
#include "ui/intro/model.hpp"

namespace dovrel::intro {

const Error ErrAborted = Error::Sentinel("intro aborted");

Outcome Run(const Context& ctx, Options opt) {
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // Steps get a child context, so that the ones still running when the intro
  // is aborted are told to stop as soon as it returns.
  CancelScope steps(ctx);
  model m = newModel(steps.context(), std::move(opt),
                     seededPcg(static_cast<std::uint64_t>(now.count())));
  runtime::Options run;
  run.alt_screen = true;
  run.fps = 60;
  if (auto done = runtime::Run(ctx, m, run); !done) {
    return {{}, Error::Wrap("intro", done.error())};
  }
  if (m.aborted) return {std::move(m.results), ErrAborted};
  return {std::move(m.results), std::nullopt};
}

}  // namespace dovrel::intro
