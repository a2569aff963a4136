/*
 * Drives the intro by messages. Init starts the frame timer and one command per step; Update
 * records results and screen sizes, and each tick moves `elapsed` on, starts due boot lines and
 * then asks for another frame or quits. Arrival of a result and typing of its line are kept as
 * separate times, from which drawing and the end of the intro are worked out. newModel must have
 * sized the per-step vectors before these run.
 */
#include "ui/intro/model.hpp"

#include <algorithm>

#include "ui/logo.hpp"

namespace dovrel::intro {
namespace {

using namespace std::chrono_literals;

constexpr nanoseconds kFrame{16'666'666};
constexpr nanoseconds kFirstLine = 3900ms;
constexpr nanoseconds kLineSpacing = 320ms;
constexpr nanoseconds kTypeBoot = 7ms;
constexpr nanoseconds kHold = 1200ms;
constexpr nanoseconds kEndBase = 5242ms;
constexpr nanoseconds kParticleSpread = 600ms;

runtime::Cmd nextFrame() {
  return runtime::Tick(kFrame, [](Clock::time_point t) { return runtime::Msg(tickMsg{t}); });
}

nanoseconds typingTime(std::string_view s) {
  return kTypeBoot * static_cast<nanoseconds::rep>(codePoints(s).size());
}

}  // namespace

model::model(Context c, Options o, pcg r) : ctx(std::move(c)), opt(std::move(o)), rng(r) {}

model newModel(Context ctx, Options opt, pcg rng) {
  model m(std::move(ctx), std::move(opt), rng);
  for (const std::string& row : ui::Logo()) m.logo.push_back(codePoints(row));
  const double width = m.logo.empty() ? 1.0 : std::max<double>(1.0, m.logo.front().size());
  for (const std::u32string& row : m.logo) {
    std::vector<particle>& ps = m.particles.emplace_back();
    for (std::size_t c = 0; c < row.size(); ++c) {
      const double q = m.rng.Float64();
      particle p;
      p.sx = m.rng.Float64();
      p.sy = m.rng.Float64();
      // Columns further right tend to leave later, with some scatter: the middle column with q =
      // 0.5 waits 600 × (0.275 + 0.225) = 300 ms.
      p.delay = std::chrono::duration_cast<nanoseconds>(
          kParticleSpread * (static_cast<double>(c) / width * 0.55 + q * 0.45));
      ps.push_back(p);
    }
  }
  const std::size_t n = m.opt.Steps.size();
  m.results.assign(n, Result{});
  m.resolvedAt.assign(n, kUnset);
  m.lineStart.assign(n, kUnset);
  return m;
}

runtime::Cmd model::Init() {
  // Taken here and not in the constructor, so time spent before the start doesn't count as
  // animation.
  start = Clock::now();
  std::vector<runtime::Cmd> cmds{nextFrame()};
  for (std::size_t i = 0; i < opt.Steps.size(); ++i) {
    // Context and step are captured by copy, so the command holds no reference into the model.
    cmds.push_back([c = ctx, step = opt.Steps[i], i] {
      return runtime::Msg(stepMsg{i, runStep(c, step)});
    });
  }
  return runtime::Batch(std::move(cmds));
}

runtime::Cmd model::Update(const runtime::Msg& msg) {
  if (const auto* size = std::any_cast<runtime::WindowSizeMsg>(&msg)) {
    w = std::max(size->width, 0);
    h = std::max(size->height, 0);
    // Grid and rain depend on the size and are rebuilt; the logo, particles and times carry on.
    grid = newGrid(w, h);
    rain = newRain(w, h, rng, opt.Styles.Theme);
    return {};
  }
  if (const auto* step = std::any_cast<stepMsg>(&msg)) return onStep(*step);
  if (const auto* tick = std::any_cast<tickMsg>(&msg)) return onTick(*tick);
  if (const auto* key = std::any_cast<runtime::KeyMsg>(&msg)) return onKey(*key);
  return {};
}

runtime::Cmd model::onKey(const runtime::KeyMsg& key) {
  if (key.key == "ctrl+c") {
    aborted = true;
    return runtime::Quit();
  }
  skipped = true;
  // With results still due, the skipped intro stays up until onStep receives the last one.
  return allResolved() ? runtime::Quit() : runtime::Cmd{};
}

runtime::Cmd model::onStep(const stepMsg& msg) {
  if (msg.i >= results.size()) return {};
  results[msg.i] = msg.res;
  // The time of the latest frame, on the same scale as `lineStart`, so valueStart can compare the
  // two.
  resolvedAt[msg.i] = elapsed;
  return skipped && allResolved() ? runtime::Quit() : runtime::Cmd{};
}

runtime::Cmd model::onTick(const tickMsg& msg) {
  // Kept at zero or above because a negative time stored in `lineStart` or `resolvedAt` would read
  // as not set.
  elapsed = std::max(nanoseconds{0}, std::chrono::duration_cast<nanoseconds>(msg.t - start));
  schedule();
  return finished() ? runtime::Quit() : nextFrame();
}

void model::schedule() {
  for (std::size_t i = 0; i < lineStart.size(); ++i) {
    if (lineStart[i] >= nanoseconds{0}) continue;
    nanoseconds due = kFirstLine + kLineSpacing * static_cast<nanoseconds::rep>(i);
    if (i > 0) due = std::max(due, lineStart[i - 1] + kLineSpacing);
    // Returning, not skipping ahead, keeps the started lines an unbroken run from the first, which
    // drawBoot relies on.
    if (elapsed < due) return;
    lineStart[i] = elapsed;
  }
}

nanoseconds model::valueStart(std::size_t i) const {
  if (lineStart[i] < nanoseconds{0} || resolvedAt[i] < nanoseconds{0}) return kUnset;
  // Whichever comes later: the label typed out or the result arriving.
  return std::max(lineStart[i] + typingTime(dotted(opt.Steps[i].Label)), resolvedAt[i]);
}

nanoseconds model::lineEnd(std::size_t i) const {
  const nanoseconds vs = valueStart(i);
  if (vs < nanoseconds{0}) return kUnset;
  return vs + typingTime(results[i].Value);
}

// True when there are no steps.
bool model::allResolved() const {
  return std::none_of(resolvedAt.begin(), resolvedAt.end(),
                      [](nanoseconds t) { return t < nanoseconds{0}; });
}

bool model::finished() const {
  if (!allResolved()) return false;
  if (skipped) return true;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const nanoseconds end = lineEnd(i);
    // Each line must have stood complete for the hold time, so the last one to finish decides.
    if (end < nanoseconds{0} || elapsed < end + kHold) return false;
  }
  return true;
}

nanoseconds model::expectedEnd() const {
  // Three steps give 960 + 5242 = 6202 ms. Lines whose end is known can push this later; the
  // others don't count yet.
  nanoseconds end = kLineSpacing * static_cast<nanoseconds::rep>(results.size()) + kEndBase;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const nanoseconds le = lineEnd(i);
    if (le >= nanoseconds{0}) end = std::max(end, le + kHold);
  }
  return end;
}

}  // namespace dovrel::intro
