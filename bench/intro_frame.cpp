// Cost of one intro frame (clear, rain, logo, text, render) on large
// screens. The grid's output is set against a baseline measured in the same
// run: the same cells written with one uncached colour escape per character,
// as a renderer without prefix caching or runs would. Prints time and bytes
// per frame, the share of the 60 Hz budget, and the ratios to the baseline.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <map>
#include <string>

#include "bench_support.hpp"
#include "core/utf8.hpp"
#include "intro/model.hpp"
#include "style/style.hpp"
#include "ui/styles.hpp"
#include "ui/theme.hpp"

namespace {

using namespace dovrel;
using namespace std::chrono_literals;

// A model of w × h cells showing its frame `at` after the start.
intro::Model FrameModel(int w, int h, std::chrono::milliseconds at) {
  intro::Options o;
  o.styles = ui::NewStyles(false, ui::ThemeByName("dovrel").first);
  o.tagline = "terminal-native ai engineering  ·  v0.3.1";
  const char* labels[] = {"establishing secure uplink", "authenticating operator", "loading neural cores",
                          "syncing skills", "discord presence"};
  for (const char* l : labels) o.steps.push_back({l, [](const Context&) { return intro::Result{}; }});
  intro::Model m = intro::NewModel(Context::Background(), std::move(o), intro::Pcg(1, 2));
  m.Init();
  m.Update(runtime::WindowSizeMsg{w, h});
  for (std::size_t i = 0; i < m.results.size(); ++i) m.Update(intro::StepMsg{i, {"api.example.test", intro::StatusOK}});
  // Lines start on the ticks that pass their due times.
  for (auto t = 0ms; t < at; t += 16ms) m.Update(intro::TickMsg{m.start + t});
  m.Update(intro::TickMsg{m.start + at});
  return m;
}

// The same grid, one escape per painted cell and no cache.
std::string NaiveRender(const intro::Grid& g) {
  std::string out;
  for (int y = 0; y < g.h; ++y) {
    if (y > 0) out += '\n';
    for (int x = 0; x < g.w; ++x) {
      const intro::Cell& c = g.cells[static_cast<std::size_t>(x + y * g.w)];
      if (c.r == 0) {
        out += ' ';
        continue;
      }
      if (!c.color.empty()) out += style::ForegroundSequence(c.color, style::CurrentProfile());
      AppendUtf8(out, c.r);
      if (!c.color.empty()) out += style::kReset;
    }
  }
  return out;
}

// Times `draw(m)` on the frame the benchmark's arguments name (w, h, ms),
// keeping the bytes of one frame; `painted` draws it once before timing.
template <class Draw>
void DrawFrames(benchmark::State& state, bool painted, Draw draw) {
  style::SetProfile(style::Profile::TrueColor);
  intro::Model m = FrameModel(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                              std::chrono::milliseconds(state.range(2)));
  if (painted) m.View();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string frame = draw(m);
    bytes = frame.size();
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes);
}

void BM_IntroFrame(benchmark::State& state) {
  DrawFrames(state, false, [](intro::Model& m) { return m.View(); });
}

// Output alone, on the frame painted once: cached prefixes and runs …
void BM_GridRender(benchmark::State& state) {
  DrawFrames(state, true, [](intro::Model& m) { return m.grid.Render(); });
}

// … against one uncached escape per character.
void BM_NaiveRender(benchmark::State& state) {
  DrawFrames(state, true, [](intro::Model& m) { return NaiveRender(m.grid); });
}

// Sizes, and two moments: 1.5 s (rain dissolving, letters flying in) and
// 4.5 s (logo shimmering, tagline and boot lines typed).
void Frames(benchmark::internal::Benchmark* b) {
  for (auto [w, h] : {std::pair{200, 60}, std::pair{400, 120}}) {
    for (int at : {1500, 4500}) b->Args({w, h, at});
  }
  b->ArgNames({"w", "h", "ms"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_IntroFrame)->Apply(Frames);
BENCHMARK(BM_GridRender)->Apply(Frames);
BENCHMARK(BM_NaiveRender)->Apply(Frames);

// Prints, after the table, each size's frame time as a share of the 60 Hz
// budget and its time and bytes against the naive baseline.
void PrintShares(const bench::FigureReporter& r) {
  // size ("w:200/h:60/ms:1500") → benchmark → (processor time, bytes)
  std::map<std::string, std::map<std::string, std::pair<double, double>>> figures;
  for (const auto& [name, run] : r.Runs()) {
    const auto bytes = run.counters.find("bytes_per_frame");
    if (bytes == run.counters.end()) continue;
    const auto slash = name.find('/');
    figures[name.substr(slash + 1)][name.substr(0, slash)] = {run.cpu, bytes->second};
  }
  for (const auto& [size, kinds] : figures) {
    const auto frame = kinds.find("BM_IntroFrame");
    const auto render = kinds.find("BM_GridRender");
    const auto naive = kinds.find("BM_NaiveRender");
    if (frame == kinds.end() || render == kinds.end() || naive == kinds.end()) continue;
    const double us = frame->second.first;
    fmt::print(
        "intro frame {}: {:.1f} us = {:.2f} % of a 16.7 ms frame, {:.0f} bytes; "
        "render vs one escape per cell: time x{:.2f}, bytes x{:.2f}\n",
        size, us, us / 16666.7 * 100, frame->second.second, render->second.first / naive->second.first,
        render->second.second / naive->second.second);
  }
}

}  // namespace

int main(int argc, char** argv) { return dovrel::bench::RunWithSummary(argc, argv, PrintShares); }
