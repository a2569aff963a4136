// Cost of rendering answers as Markdown and of highlighting code.
//
// Cold renders of 2 KB, 20 KB, 200 KB and 2 MB answers (a fresh renderer each
// time, so nothing is cached) are the baseline. Streaming re-renders the
// whole growing answer on every frame with one renderer: a frame's cost is
// set against parsing the same text alone (cmark-gfm, the part no cache can
// skip), and a whole 200 KB stream in 60-character pieces against one cold
// render of the finished answer. The highlighter's throughput is in MB/s.
// The ratios are printed at the end: cold renders against the parse alone
// at 20 KB, 200 KB and 2 MB, and with DOVREL_BASELINE set (another build's
// program, as bench/stream_chat.sh takes it) the same figures of that build,
// measured in the same run by its own copy of this benchmark.
#include <benchmark/benchmark.h>
#include <cmark-gfm-extension_api.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "bench_support.hpp"
#include "markdown/cmark_tree.hpp"
#include "markdown/highlight.hpp"
#include "markdown/renderer.hpp"
#include "support/answer_corpus.hpp"

namespace {

using namespace dovrel;
using bench::CpuSeconds;
using bench::Figures;
using testing::Answer;

constexpr std::size_t kPiece = 60;  // bytes per streamed piece

markdown::Renderer NewRenderer() {
  return std::move(*markdown::Renderer::New({.width = 100, .profile = style::Profile::TrueColor}));
}

// --- cold renders --------------------------------------------------------

void BM_RenderCold(benchmark::State& state) {
  const std::string answer = Answer(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    markdown::Renderer renderer = NewRenderer();
    benchmark::DoNotOptimize(renderer.Render(answer));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_RenderCold)->Arg(2 << 10)->Arg(20 << 10)->Arg(200 << 10)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

// --- what a streaming frame cannot avoid: parsing -------------------------
// The yardstick is cmark-gfm's own parse, with its own allocator, and the
// tree freed again: what the renderer's parse was before it had an arena of
// its own (the parse inside a render is the renderer's, and timed there).

void CmarkParse(std::string_view markdown, std::span<cmark_syntax_extension* const> extensions) {
  markdown::ParserPtr parser(cmark_parser_new(CMARK_OPT_VALIDATE_UTF8 | CMARK_OPT_FOOTNOTES));
  for (cmark_syntax_extension* extension : extensions) cmark_parser_attach_syntax_extension(parser.get(), extension);
  cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
  markdown::NodePtr document(cmark_parser_finish(parser.get()));
  benchmark::DoNotOptimize(document.get());
}

void BM_ParseOnly(benchmark::State& state) {
  const std::string answer = Answer(static_cast<std::size_t>(state.range(0)));
  const auto extensions = *markdown::GfmExtensions();
  for (auto _ : state) CmarkParse(answer, extensions);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_ParseOnly)->Arg(20 << 10)->Arg(200 << 10)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

// The renderer's own parse (into memory of the document's own), beside it.
void BM_RendererParse(benchmark::State& state) {
  const std::string answer = Answer(static_cast<std::size_t>(state.range(0)));
  const auto extensions = *markdown::GfmExtensions();
  for (auto _ : state) benchmark::DoNotOptimize(markdown::Parse(answer, extensions));
}
BENCHMARK(BM_RendererParse)->Arg(20 << 10)->Arg(200 << 10)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

// --- the two side by side --------------------------------------------------
// The machine is shared and its load drifts between one benchmark and the
// next, so the ratio is also taken within one loop: each iteration parses
// the answer alone and then renders it cold, and the two processor times
// are summed apart.

void BM_RenderOverParse(benchmark::State& state) {
  const std::string answer = Answer(static_cast<std::size_t>(state.range(0)));
  const auto extensions = *markdown::GfmExtensions();
  double parse = 0;
  double render = 0;
  for (auto _ : state) {
    const double t0 = CpuSeconds();
    CmarkParse(answer, extensions);
    const double t1 = CpuSeconds();
    {
      markdown::Renderer renderer = NewRenderer();
      benchmark::DoNotOptimize(renderer.Render(answer));
    }
    render += CpuSeconds() - t1;
    parse += t1 - t0;
  }
  state.counters["over_parse"] = parse > 0 ? render / parse : 0;
  state.counters["parse_ms"] = parse * 1e3 / static_cast<double>(state.iterations());
  state.counters["render_ms"] = render * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RenderOverParse)->Arg(20 << 10)->Arg(200 << 10)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

// --- one streaming frame ---------------------------------------------------
// The renderer has seen the answer up to some point; the frame adds one
// piece and renders again. Frames walk forward over the last 64 pieces.

void BM_StreamFrame(benchmark::State& state) {
  const std::string answer = Answer(static_cast<std::size_t>(state.range(0)));
  constexpr std::size_t kFrames = 64;
  const std::size_t first = answer.size() - kFrames * kPiece;
  markdown::Renderer renderer = NewRenderer();
  benchmark::DoNotOptimize(renderer.Render(std::string_view(answer).substr(0, first)));
  std::size_t frame = 0;
  for (auto _ : state) {
    frame = frame % kFrames + 1;
    benchmark::DoNotOptimize(renderer.Render(std::string_view(answer).substr(0, first + frame * kPiece)));
  }
}
BENCHMARK(BM_StreamFrame)->Arg(20 << 10)->Arg(200 << 10)->Unit(benchmark::kMillisecond);

// --- a whole stream --------------------------------------------------------

void BM_StreamWhole200KB(benchmark::State& state) {
  const std::string answer = Answer(200 << 10);
  std::size_t frames = 0;
  double full = 0;
  double total = 0;
  for (auto _ : state) {
    const double t0 = CpuSeconds();
    markdown::Renderer cold = NewRenderer();
    benchmark::DoNotOptimize(cold.Render(answer));
    const double t1 = CpuSeconds();
    markdown::Renderer renderer = NewRenderer();
    frames = 0;
    for (std::size_t end = kPiece; end < answer.size() + kPiece; end += kPiece, ++frames) {
      benchmark::DoNotOptimize(renderer.Render(std::string_view(answer).substr(0, std::min(end, answer.size()))));
    }
    const double t2 = CpuSeconds();
    full = t1 - t0;
    total = t2 - t1;
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["full_render_ms"] = full * 1e3;
  state.counters["stream_total_s"] = total;
  state.counters["total_over_full"] = total / full;
  Figures()["stream_total_s"] = total;
  Figures()["total_over_full"] = total / full;
  Figures()["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_StreamWhole200KB)->Iterations(1)->Unit(benchmark::kSecond);

// --- the highlighter -------------------------------------------------------

const std::map<std::string, std::string>& CodeSamples() {
  static const std::map<std::string, std::string> samples = {
      {"cpp", R"md(#include <vector>
template <typename T> class Ring { // fixed-size buffer
 public:
  explicit Ring(std::size_t n) : data_(n), head_(0) {}
  void Push(const T& v) { data_[head_++ % data_.size()] = v; }
  std::string Name() const { return "ring\t" + std::to_string(0x2Au + 3.5e-2); }
 private:
  std::vector<T> data_; /* storage */ std::size_t head_;
};
)md"},
      {"python", R"md(@dataclass
class Point:
    x: float = 0.0
    def norm(self) -> float:
        """Length of the vector."""
        return math.sqrt(self.x ** 2 + 1e-9)  # never zero
    def __repr__(self): return f"Point({self.x!r}, {{raw}})" + r'\d+'
)md"},
      {"javascript", R"md(export async function load(url, { retries = 3 } = {}) {
  const res = await fetch(`${url}?t=${Date.now()}`); // cache-bust
  if (!res.ok) throw new Error("HTTP " + res.status + '\n');
  return /* parsed */ res.json().then((d) => d.items.map((x) => x * 2));
}
)md"},
      {"json",
       R"md({"name": "dovrel", "version": "0.3.1", "tags": ["cli", "chat"], "limits": {"body": 1048576, "ratio": 0.75, "strict": true, "note": null}}
)md"},
      {"bash", R"md(#!/usr/bin/env bash
set -euo pipefail
for f in "$@"; do  # each argument
  if [[ -f "$f" ]]; then echo "file: ${f##*/} $(wc -l < "$f")"; else printf '%s\n' "missing $f" >&2; fi
done
)md"},
      {"html", R"md(<!DOCTYPE html>
<div class="card" data-id='42'><a href="/x?a=1&amp;b=2">link</a><!-- note --><br/></div>
)md"},
  };
  return samples;
}

void BM_Highlight(benchmark::State& state, const std::string& language) {
  const std::string& sample = CodeSamples().at(language);
  std::string code;
  while (code.size() < (1 << 20)) code += sample;
  const markdown::Language* lang = markdown::FindLanguage(language);
  for (auto _ : state) benchmark::DoNotOptimize(markdown::Tokenize(code, *lang));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * code.size()));
}
BENCHMARK_CAPTURE(BM_Highlight, cpp, std::string("cpp"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Highlight, python, std::string("python"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Highlight, javascript, std::string("javascript"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Highlight, json, std::string("json"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Highlight, bash, std::string("bash"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Highlight, html, std::string("html"))->Unit(benchmark::kMillisecond);

// Cold render and parse alone at 20 KB, 200 KB and 2 MB, processor ms, by
// run name.
using RenderFigures = std::map<std::string, double>;
constexpr const char* kSizes[] = {"20480", "204800", "2097152"};

// The same figures from the build before, when DOVREL_BASELINE names its
// program: that build's bench_markdown_render (in bench/ beside it) runs
// them now and leaves them in a CSV file. Empty when there is none.
RenderFigures BaselineFigures() {
  const char* baseline = std::getenv("DOVREL_BASELINE");
  if (baseline == nullptr) return {};
  namespace fs = std::filesystem;
  const fs::path bench = fs::path(baseline).parent_path() / "bench" / "bench_markdown_render";
  const fs::path csv = fs::temp_directory_path() / fmt::format("dovrel-markdown-baseline-{}.csv", ::getpid());
  RenderFigures figures;
  // Two runs: the CSV writer wants the same counters in every row, and only
  // the side-by-side loop has one (a build before it has none of its rows).
  for (const char* runs : {"RenderCold|ParseOnly", "RenderOverParse"}) {
    const std::string command = fmt::format(
        // Without DOVREL_BASELINE: that build would otherwise measure its own
        // baseline, itself, and so on without end.
        "env -u DOVREL_BASELINE '{}' --benchmark_filter='^BM_({})/(20480|204800|2097152)$' --benchmark_repetitions=5 "
        "--benchmark_out='{}' --benchmark_out_format=csv >/dev/null 2>&1",
        bench.string(), runs, csv.string());
    if (!fs::exists(bench) || std::system(command.c_str()) != 0) {
      fmt::print("  (no baseline: {} did not run)\n", bench.string());
      return {};
    }
    std::ifstream in(csv);
    std::size_t over_parse = 0;  // column of the over_parse counter, when there is one
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> fields;
      std::istringstream row(line);
      for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
      if (!fields.empty() && fields[0] == "name") {
        const auto it = std::find(fields.begin(), fields.end(), "\"over_parse\"");
        over_parse = it == fields.end() ? 0 : static_cast<std::size_t>(it - fields.begin());
      }
      // "name_median",iterations,real_time,cpu_time,time_unit,...
      const std::size_t close = line.find("_median\",");
      if (line.empty() || line[0] != '"' || close == std::string::npos || fields.size() < 4) continue;
      const std::string name = line.substr(1, close - 1);
      figures[name] = std::stod(fields[3]);
      if (over_parse != 0 && over_parse < fields.size() && !fields[over_parse].empty()) {
        figures[name + ":over_parse"] = std::stod(fields[over_parse]);
      }
    }
  }
  std::filesystem::remove(csv);
  return figures;
}

void PrintRenderAgainstParse(const char* label, const RenderFigures& f) {
  for (const char* size : kSizes) {
    const std::string side_by_side = std::string("BM_RenderOverParse/") + size + ":over_parse";
    if (f.count(side_by_side) != 0) {
      fmt::print("  {:<9} {:>4} KB: cold render / parse in one loop {:.2f}x\n", label, std::stoi(size) / 1024,
                 f.at(side_by_side));
    }
  }
  for (const char* size : kSizes) {
    const double render =
        f.count(std::string("BM_RenderCold/") + size) ? f.at(std::string("BM_RenderCold/") + size) : 0;
    const double parse = f.count(std::string("BM_ParseOnly/") + size) ? f.at(std::string("BM_ParseOnly/") + size) : 0;
    if (render <= 0 || parse <= 0) continue;
    fmt::print("  {:<9} {:>4} KB: cold render {:7.3f} ms, parse alone {:7.3f} ms, render / parse {:.2f}x\n", label,
               std::stoi(size) / 1024, render, parse, render / parse);
  }
}

void PrintRatios(const bench::FigureReporter& r) {
  const double frame20 = r.Cpu("BM_StreamFrame/20480");
  const double frame200 = r.Cpu("BM_StreamFrame/204800");
  const double parse20 = r.Cpu("BM_ParseOnly/20480");
  const double parse200 = r.Cpu("BM_ParseOnly/204800");
  RenderFigures current;
  for (const char* size : kSizes) {
    for (const char* run : {"BM_RenderCold/", "BM_ParseOnly/"})
      current[run + std::string(size)] = r.Cpu(run + std::string(size));
    const std::string side_by_side = std::string("BM_RenderOverParse/") + size;
    if (const auto ratio = r.Counter(side_by_side, "over_parse")) current[side_by_side + ":over_parse"] = *ratio;
  }
  fmt::print("\nRendering against cmark-gfm's own parse of the same text (same run, processor time):\n");
  const RenderFigures baseline = BaselineFigures();
  PrintRenderAgainstParse("baseline", baseline);
  PrintRenderAgainstParse("this", current);
  for (const char* size : kSizes) {
    const std::string cold = std::string("BM_RenderCold/") + size;
    if (baseline.count(cold) == 0 || current[cold] <= 0) continue;
    fmt::print("  cold render {} KB: {:.2f}x the baseline's time\n", std::stoi(size) / 1024,
               current[cold] / baseline.at(cold));
  }
  for (const char* size : kSizes) {
    const double own = r.Cpu(std::string("BM_RendererParse/") + size);
    const double cmark = r.Cpu(std::string("BM_ParseOnly/") + size);
    if (own > 0 && cmark > 0) {
      fmt::print("  the renderer's own parse {} KB: {:.3f} ms, {:.2f}x cmark-gfm's\n", std::stoi(size) / 1024, own,
                 own / cmark);
    }
  }
  if (frame200 <= 0 || parse200 <= 0) return;  // filtered out
  fmt::print("\nRatios (same run, processor time):\n");
  fmt::print("  frame / parse alone: 20 KB {:.2f}x, 200 KB {:.2f}x\n", frame20 / parse20, frame200 / parse200);
  fmt::print("  frame cost beyond parsing: 20 KB {:.3f} ms, 200 KB {:.3f} ms\n", frame20 - parse20,
             frame200 - parse200);
  fmt::print("  frame 200 KB / cold render 200 KB: {:.2f}\n", frame200 / r.Cpu("BM_RenderCold/204800"));
  if (Figures().count("frames") != 0) {
    const double frames = Figures()["frames"];
    fmt::print("  whole 200 KB stream in {}-byte pieces: {:.0f} frames, {:.2f} s, {:.1f} ms a frame on average\n",
               kPiece, frames, Figures()["stream_total_s"], Figures()["stream_total_s"] * 1e3 / frames);
    fmt::print("  stream total / one cold render: {:.0f}x (rendering every frame cold: about {:.0f}x)\n",
               Figures()["total_over_full"], frames / 2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return dovrel::bench::RunWithSummary(argc, argv, PrintRatios, benchmark::ConsoleReporter::OO_Tabular);
}
