// Cost of the styling layer's per-frame work: measuring line widths and
// rendering styled lines and blocks. Each is set against a baseline measured
// in the same run: widths against a plain per-code-point utf8proc loop with
// grapheme breaking (what the layer would cost without its ASCII shortcut),
// rendering against the bare concatenation of a ready-made escape, the text
// and a reset (the least any renderer must do). Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <utf8proc.h>

#include <string>

#include "bench_support.hpp"
#include "style/style.hpp"
#include "ui/styles.hpp"
#include "ui/theme.hpp"

namespace {

using namespace dovrel;

const std::string kAscii =
    "\x1b[38;2;139;148;158mdovrel-large\x1b[0m  ·  12.3k tokens  ·  ~/src/dovrel  ·  "
    "ctrl+c twice to leave, / for commands, @ to attach a file";
const std::string kMixed = "答えは日本語で 👍 — café naïve 👨\u200D👩\u200D👧 résumé ok 🇳🇴 done 世界";

// Width without shortcuts: every code point decoded and run through the
// grapheme break rules.
int NaiveWidth(std::string_view s) {
  int width = 0;
  utf8proc_int32_t prev = -1;
  utf8proc_int32_t state = 0;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '\x1b') {  // skip CSI
      i += 2;
      while (i < s.size() && !(s[i] >= 0x40 && s[i] <= 0x7e)) ++i;
      ++i;
      prev = -1;
      continue;
    }
    utf8proc_int32_t cp = 0;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                    static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    if (n <= 0) {
      ++width;
      ++i;
      continue;
    }
    if (prev < 0 || utf8proc_grapheme_break_stateful(prev, cp, &state)) width += utf8proc_charwidth(cp);
    prev = cp;
    i += static_cast<size_t>(n);
  }
  return width;
}

void BM_StringWidth(benchmark::State& state) {
  const std::string& text = state.range(0) == 0 ? kAscii : kMixed;
  for (auto _ : state) benchmark::DoNotOptimize(style::StringWidth(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_NaiveWidth(benchmark::State& state) {
  const std::string& text = state.range(0) == 0 ? kAscii : kMixed;
  for (auto _ : state) benchmark::DoNotOptimize(NaiveWidth(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

const std::string kLine = "What are we building today? Streaming answers render every 80 ms.";

void BM_RenderLine(benchmark::State& state) {
  style::SetProfile(style::Profile::TrueColor);
  const style::Style st = style::Style().Foreground("#E6EDF3").Bold();
  for (auto _ : state) {
    std::string out = st.Render(kLine);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_ConcatLine(benchmark::State& state) {
  const std::string prefix = "\x1b[1;38;2;230;237;243m";
  for (auto _ : state) {
    std::string out;
    out.reserve(prefix.size() + kLine.size() + style::kReset.size());
    out += prefix;
    out += kLine;
    out += style::kReset;
    benchmark::DoNotOptimize(out.data());
  }
}

// A bordered card of twelve lines, as the chat screen prints them.
void BM_RenderCard(benchmark::State& state) {
  style::SetProfile(style::Profile::TrueColor);
  const ui::Styles s = ui::NewStyles(false, ui::ThemeByName("dovrel").first);
  std::string body;
  for (int k = 0; k < 12; ++k) body += (k ? "\n" : "") + s.muted.Render("label ") + kLine;
  for (auto _ : state) {
    std::string out = s.card.Render(body);
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK(BM_StringWidth)->Arg(0)->Arg(1);
BENCHMARK(BM_NaiveWidth)->Arg(0)->Arg(1);
BENCHMARK(BM_RenderLine);
BENCHMARK(BM_ConcatLine);
BENCHMARK(BM_RenderCard)->Unit(benchmark::kMicrosecond);

// One line of the summary: `ours` against `base`, when both ran.
void PrintRatio(const bench::FigureReporter& r, const char* what, const std::string& ours, const std::string& base) {
  const double a = r.Cpu(ours);
  const double b = r.Cpu(base);
  if (a <= 0 || b <= 0) return;
  fmt::print("{}: {:.0f} ns CPU vs baseline {:.0f} ns = x{:.2f}\n", what, a, b, a / b);
}

void PrintRatios(const bench::FigureReporter& r) {
  PrintRatio(r, "width, ascii status line", "BM_StringWidth/0", "BM_NaiveWidth/0");
  PrintRatio(r, "width, cjk/emoji line", "BM_StringWidth/1", "BM_NaiveWidth/1");
  PrintRatio(r, "render one styled line", "BM_RenderLine", "BM_ConcatLine");
}

}  // namespace

int main(int argc, char** argv) { return dovrel::bench::RunWithSummary(argc, argv, PrintRatios); }
