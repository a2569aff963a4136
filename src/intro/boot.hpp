// Boot checks as lines in the manner of a system boot: a six-character status
// tag, a label with leader dots, and a value. This file holds the step
// records, the time-limited runner used by both the animated intro and the
// quiet start, and the static summary printed into the scroll-back.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.hpp"
#include "ui/styles.hpp"

namespace dovrel::intro {

/// How a step went. Values outside the named ones show as pending.
enum Status : int {
  StatusPending = 0,
  StatusOK = 1,
  StatusWarn = 2,
  StatusFail = 3,
  StatusSkip = 4,
};

struct Result {
  /// Shown after the dots; may be empty.
  std::string value;
  intro::Status status = StatusPending;
};

struct Step {
  std::string label;
  /// Reports trouble through its Result, never by throwing.
  std::function<Result(const Context&)> run;
};

/// The longest step may take before its context ends.
inline constexpr std::chrono::seconds kStepLimit{5};

/// "[ OK ]", "[WARN]" …: always six characters.
std::string_view Tag(Status s);
/// The theme colour of a status's tag and of its value.
const std::string& TagColor(Status s, const ui::Theme& theme);
const std::string& ValueColor(Status s, const ui::Theme& theme);

/// The number of leader dots after `label`: fills 36 columns, at least 3.
int DotCount(std::string_view label);
/// The label followed by its leader dots.
std::string Dotted(std::string_view label);

/// Runs one step under a child context that ends after `kStepLimit`. A step
/// that ignores its context is not abandoned. A pending status becomes OK.
Result RunStep(const Context& ctx, const Step& step);

/// Runs every step at once and returns their results in step order once the
/// slowest has answered.
std::vector<Result> RunSteps(const Context& ctx, const std::vector<Step>& steps);

/// The coloured logo (unless `logo` is off), the centred tagline, an empty
/// line and one line per step, without a final newline. Missing results
/// count as pending.
std::string Static(std::string_view tagline, const std::vector<Step>& steps, const std::vector<Result>& results,
                   const ui::Styles& styles, bool logo = true);

}  // namespace dovrel::intro
