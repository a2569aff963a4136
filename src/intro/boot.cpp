/*
 * Runs the boot steps side by side and lays their results out as coloured lines. RunSteps starts
 * one thread per step, and each goes through RunStep for its time limit. Static then pairs steps
 * and results by index and builds each line from the tag, colour and dot helpers.
 */
#include "intro/boot.hpp"

#include <algorithm>
#include <thread>

#include "intro/grid.hpp"
#include "style/style.hpp"
#include "ui/logo.hpp"

namespace dovrel::intro {
namespace {

constexpr int kDottedWidth = 36;
constexpr int kMinDots = 3;

// Counts code points, not bytes, so an accented letter does not cost a label one of its dots.
int CharCount(std::string_view s) { return static_cast<int>(CodePoints(s).size()); }

std::string Paint(std::string_view text, const std::string& color) {
  return style::Style().Foreground(color).Render(text);
}

}  // namespace

std::string_view Tag(Status s) {
  switch (s) {
    case StatusOK:
      return "[ OK ]";
    case StatusWarn:
      return "[WARN]";
    case StatusFail:
      return "[FAIL]";
    case StatusSkip:
      return "[SKIP]";
    default:
      return "[ .. ]";
  }
}

const std::string& TagColor(Status s, const ui::Theme& theme) {
  switch (s) {
    case StatusOK:
      return theme.success;
    case StatusWarn:
      return theme.warning;
    case StatusFail:
      return theme.error;
    default:
      return theme.muted;
  }
}

// Unlike the tag, the value of an OK step takes the plain text colour, which is the default case
// here.
const std::string& ValueColor(Status s, const ui::Theme& theme) {
  switch (s) {
    case StatusPending:
    case StatusSkip:
      return theme.muted;
    case StatusWarn:
      return theme.warning;
    case StatusFail:
      return theme.error;
    default:
      return theme.text;
  }
}

// A label of 10 characters gets 26 dots. One of 40 still gets 3, so its value starts further right
// than the others.
int DotCount(std::string_view label) { return std::max(kMinDots, kDottedWidth - CharCount(label)); }

std::string Dotted(std::string_view label) {
  std::string out(label);
  out.append(static_cast<std::size_t>(DotCount(label)), '.');
  return out;
}

Result RunStep(const Context& ctx, const Step& step) {
  CancelScope limit(ctx, kStepLimit);  // cancelled on every way out
  Result r = step.run(limit.Context());
  // A step that leaves the status untouched has succeeded; pending is kept for steps without a
  // result.
  if (r.status == StatusPending) r.status = StatusOK;
  return r;
}

std::vector<Result> RunSteps(const Context& ctx, const std::vector<Step>& steps) {
  std::vector<Result> results(steps.size());
  {
    std::vector<std::jthread> tasks;
    tasks.reserve(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      // `i` is captured by value because the loop goes on changing it. Each thread writes only its
      // own element of a vector that is never resized meanwhile, so no lock is needed.
      tasks.emplace_back([&, i] { results[i] = RunStep(ctx, steps[i]); });
    }
  }  // every task joined here
  return results;
}

std::string Static(std::string_view tagline, const std::vector<Step>& steps, const std::vector<Result>& results,
                   const ui::Styles& styles, bool logo) {
  const ui::Theme& theme = styles.theme;
  const int logo_width = CharCount(ui::Logo().front());
  // A tagline wider than the logo gets no padding instead of a negative count.
  const int pad = std::max(0, (logo_width - CharCount(tagline)) / 2);

  std::string out;
  if (logo) {
    out = ui::RenderLogo(theme) + '\n';
    out.append(static_cast<std::size_t>(pad), ' ');
  }
  out += styles.muted.Render(tagline);
  out += '\n';
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Result r = i < results.size() ? results[i] : Result{};
    // The dots are counted on the cleaned label, so they fit what is printed.
    const std::string label = style::Sanitize(steps[i].label, false);
    out += '\n';
    out += Paint(Tag(r.status), TagColor(r.status, theme));
    out += ' ';
    out += styles.text.Render(label);
    out += styles.subtle.Render(std::string(static_cast<std::size_t>(DotCount(label)), '.'));
    out += ' ';
    out += Paint(style::Sanitize(r.value, false), ValueColor(r.status, theme));
  }
  return out;
}

}  // namespace dovrel::intro
