/*
 * Moves the intro along its timeline in answer to runtime messages. Init stamps the start, arms
 * the first frame and launches one command per step; after that ticks advance `elapsed`, step
 * messages fill in results, and keys skip or abort. Each boot line's times build on one another:
 * Schedule fixes its start, ValueStart waits for both the typed label and the result, LineEnd adds
 * the typing of the value, and Finished adds a hold. The per-step vectors share one index, and a
 * negative time in them means "not yet".
 */
#include "intro/model.hpp"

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

runtime::Cmd NextFrame() {
  return runtime::Tick(kFrame, [](Clock::time_point t) { return runtime::Msg(TickMsg{t}); });
}

// Counts code points, not bytes, to match the one column each takes in the grid: ten of them type
// in 70 ms.
nanoseconds TypingTime(std::string_view s) { return kTypeBoot * static_cast<nanoseconds::rep>(CodePoints(s).size()); }

}  // namespace

Model::Model(Context c, Options o, Pcg r) : ctx(std::move(c)), opt(std::move(o)), rng(r) {}

Model NewModel(Context ctx, Options opt, Pcg rng) {
  Model m(std::move(ctx), std::move(opt), rng);
  for (const std::string& row : ui::Logo()) m.logo.push_back(CodePoints(row));
  const double width = m.logo.empty() ? 1.0 : std::max<double>(1.0, m.logo.front().size());
  for (const std::u32string& row : m.logo) {
    std::vector<Particle>& ps = m.particles.emplace_back();
    for (std::size_t c = 0; c < row.size(); ++c) {
      const double q = m.rng.Float64();
      Particle p;
      p.sx = m.rng.Float64();
      p.sy = m.rng.Float64();
      // Mostly left to right with some scatter: column 20 of 40 with q = 0.5 gives 0.275 + 0.225,
      // so it takes off after 300 ms.
      p.delay =
          std::chrono::duration_cast<nanoseconds>(kParticleSpread * (static_cast<double>(c) / width * 0.55 + q * 0.45));
      ps.push_back(p);
    }
  }
  const std::size_t n = m.opt.steps.size();
  m.results.assign(n, Result{});
  m.resolved_at.assign(n, kUnset);
  m.line_start.assign(n, kUnset);
  return m;
}

runtime::Cmd Model::Init() {
  start = Clock::now();
  std::vector<runtime::Cmd> cmds{NextFrame()};
  for (std::size_t i = 0; i < opt.steps.size(); ++i) {
    // The command owns copies of the context and the step, so it never reads the model while it
    // runs.
    cmds.push_back([c = ctx, step = opt.steps[i], i] { return runtime::Msg(StepMsg{i, RunStep(c, step)}); });
  }
  return runtime::Batch(std::move(cmds));
}

runtime::Cmd Model::Update(const runtime::Msg& msg) {
  if (const auto* size = std::any_cast<runtime::WindowSizeMsg>(&msg)) {
    w = std::max(size->width, 0);
    h = std::max(size->height, 0);
    grid = NewGrid(w, h);
    rain = NewRain(w, h, rng, opt.styles.theme);
    return {};
  }
  if (const auto* step = std::any_cast<StepMsg>(&msg)) return OnStep(*step);
  if (const auto* tick = std::any_cast<TickMsg>(&msg)) return OnTick(*tick);
  if (const auto* key = std::any_cast<runtime::KeyMsg>(&msg)) return OnKey(*key);
  return {};
}

runtime::Cmd Model::OnKey(const runtime::KeyMsg& key) {
  if (key.key == "ctrl+c") {
    aborted = true;
    return runtime::Quit();
  }
  // With results still pending the program keeps running, and OnStep quits once the last one is
  // in.
  skipped = true;
  return AllResolved() ? runtime::Quit() : runtime::Cmd{};
}

runtime::Cmd Model::OnStep(const StepMsg& msg) {
  if (msg.i >= results.size()) return {};
  results[msg.i] = msg.res;
  resolved_at[msg.i] = elapsed;
  return skipped && AllResolved() ? runtime::Quit() : runtime::Cmd{};
}

runtime::Cmd Model::OnTick(const TickMsg& msg) {
  // Clamped because a negative `elapsed` stored as a line or result time would read as unset.
  elapsed = std::max(nanoseconds{0}, std::chrono::duration_cast<nanoseconds>(msg.t - start));
  Schedule();
  return Finished() ? runtime::Quit() : NextFrame();
}

void Model::Schedule() {
  for (std::size_t i = 0; i < line_start.size(); ++i) {
    if (line_start[i] >= nanoseconds{0}) continue;
    nanoseconds due = kFirstLine + kLineSpacing * static_cast<nanoseconds::rep>(i);
    if (i > 0) due = std::max(due, line_start[i - 1] + kLineSpacing);
    if (elapsed < due) return;
    line_start[i] = elapsed;
  }
}

nanoseconds Model::ValueStart(std::size_t i) const {
  if (line_start[i] < nanoseconds{0} || resolved_at[i] < nanoseconds{0}) return kUnset;
  return std::max(line_start[i] + TypingTime(Dotted(opt.steps[i].label)), resolved_at[i]);
}

nanoseconds Model::LineEnd(std::size_t i) const {
  const nanoseconds vs = ValueStart(i);
  if (vs < nanoseconds{0}) return kUnset;
  return vs + TypingTime(results[i].value);
}

bool Model::AllResolved() const {
  return std::none_of(resolved_at.begin(), resolved_at.end(), [](nanoseconds t) { return t < nanoseconds{0}; });
}

bool Model::Finished() const {
  if (!AllResolved()) return false;
  if (skipped) return true;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const nanoseconds end = LineEnd(i);
    // A resolved step can still have no end, when its line has not started yet.
    if (end < nanoseconds{0} || elapsed < end + kHold) return false;
  }
  return true;
}

nanoseconds Model::ExpectedEnd() const {
  nanoseconds end = kLineSpacing * static_cast<nanoseconds::rep>(results.size()) + kEndBase;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const nanoseconds le = LineEnd(i);
    // Lines without an end add nothing yet, so the estimate can grow as results arrive.
    if (le >= nanoseconds{0}) end = std::max(end, le + kHold);
  }
  return end;
}

}  // namespace dovrel::intro
