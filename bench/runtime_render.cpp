// Bytes and time the inline renderer spends per frame on a 20-line live
// region of styled lines (a chat screen's answer tail, input box and status
// bar) when one line changes between frames, set against a full redraw of
// the same region measured in the same run. Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

#include "bench_support.hpp"
#include "runtime/renderer.hpp"

namespace {

using dovrel::runtime::Renderer;

constexpr int kWidth = 100;
constexpr int kHeight = 40;
constexpr int kLines = 20;

// Two views that differ in line 10 only (a spinner and a counter).
std::string View(int frame) {
  std::string view;
  for (int i = 0; i < kLines; ++i) {
    if (i == 10) {
      const char* spinner = frame % 2 == 0 ? "⠋" : "⠙";
      view += fmt::format("\x1b[38;5;75m{}\x1b[0m \x1b[38;5;244mthinking… {:>4}\x1b[0m", spinner, frame);
    } else {
      view += fmt::format(
          "\x1b[38;5;250mline {:>2}: the quick brown fox jumps over the lazy dog, then "
          "rests\x1b[0m",
          i);
    }
    view += '\n';
  }
  return view;
}

void Frames(benchmark::State& state, bool full_redraw) {
  Renderer r(false);
  r.Resize(kWidth, kHeight);
  const std::string views[2] = {View(0), View(1)};
  r.Render(views[1]);
  size_t bytes = 0;
  int frame = 0;
  for (auto _ : state) {
    if (full_redraw) r.Invalidate();
    std::string out = r.Render(views[frame++ % 2]);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes/frame"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

void BM_InlineOneLineChanged(benchmark::State& state) { Frames(state, false); }
void BM_InlineFullRedraw(benchmark::State& state) { Frames(state, true); }

BENCHMARK(BM_InlineOneLineChanged);
BENCHMARK(BM_InlineFullRedraw);

void PrintRatios(const dovrel::bench::FigureReporter& r) {
  const std::string a = "BM_InlineOneLineChanged", b = "BM_InlineFullRedraw";
  const auto bytes_a = r.Counter(a, "bytes/frame");
  const auto bytes_b = r.Counter(b, "bytes/frame");
  if (!bytes_a || !bytes_b) return;
  fmt::print("inline frame, 1 of {} lines changed: {:.0f} bytes vs full redraw {:.0f} bytes = x{:.3f}\n", kLines,
             *bytes_a, *bytes_b, *bytes_a / *bytes_b);
  fmt::print("inline frame, 1 of {} lines changed: {:.0f} ns CPU vs full redraw {:.0f} ns = x{:.2f}\n", kLines,
             r.Cpu(a), r.Cpu(b), r.Cpu(a) / r.Cpu(b));
}

}  // namespace

int main(int argc, char** argv) { return dovrel::bench::RunWithSummary(argc, argv, PrintRatios); }
