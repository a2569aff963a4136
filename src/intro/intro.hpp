// The animated start-up screen: plays on the alternate screen while the boot
// steps run, and hands their results back. Any key skips to the static
// summary; ctrl+c aborts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/error.hpp"
#include "intro/boot.hpp"
#include "ui/styles.hpp"

namespace dovrel::platform {
class Terminal;
}

namespace dovrel::intro {

struct Options {
  ui::Styles styles;
  /// Shown under the logo.
  std::string tagline;
  std::vector<Step> steps;
};

/// "intro aborted": the user pressed ctrl+c. Callers end quietly on it.
extern const Error ErrAborted;

/// What `Run` hands back. `results` has one entry per step, in step order;
/// `err` is ErrAborted after ctrl+c (results then hold what had arrived, the
/// rest pending), or "intro: …" when the runtime failed or the context ended
/// (results then empty).
struct Outcome {
  std::vector<Result> results;
  std::optional<Error> err;
};

/// Plays the intro on the process's terminal and blocks until it ends.
Outcome Run(const Context& ctx, Options opt);
/// The same on a given terminal (tests use a scripted one).
Outcome Run(const Context& ctx, Options opt, platform::Terminal& terminal);

}  // namespace dovrel::intro
