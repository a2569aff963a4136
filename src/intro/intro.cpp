#include "intro/intro.hpp"

#include <chrono>
#include <functional>

#include "intro/model.hpp"
#include "runtime/program.hpp"

namespace dovrel::intro {
namespace {

using Runner = std::function<dovrel::Result<>(const Context&, runtime::Model&, const runtime::Options&)>;

Outcome Play(const Context& ctx, Options opt, const Runner& run) {
  const auto now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
  // Steps get a child context, so that the ones still running when the intro
  // is aborted are told to stop as soon as it returns: the runtime does not
  // wait for them.
  CancelScope steps(ctx);
  Model m = NewModel(steps.Context(), std::move(opt), SeededPcg(static_cast<std::uint64_t>(now.count())));
  runtime::Options screen;
  screen.alt_screen = true;
  screen.fps = 60;
  if (auto done = run(ctx, m, screen); !done) return {{}, Error::Wrap("intro", done.error())};
  if (m.aborted) return {std::move(m.results), ErrAborted};
  return {std::move(m.results), std::nullopt};
}

}  // namespace

const Error ErrAborted = Error::Sentinel("intro aborted");

Outcome Run(const Context& ctx, Options opt) {
  return Play(ctx, std::move(opt),
              [](const Context& c, runtime::Model& m, const runtime::Options& o) { return runtime::Run(c, m, o); });
}

Outcome Run(const Context& ctx, Options opt, platform::Terminal& terminal) {
  return Play(ctx, std::move(opt), [&](const Context& c, runtime::Model& m, const runtime::Options& o) {
    return runtime::Run(c, m, terminal, o);
  });
}

}  // namespace dovrel::intro
