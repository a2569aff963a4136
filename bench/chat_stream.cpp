// Cost of streaming long answers through the chat screen, without a
// terminal: the 20 KB and 200 KB corpus answers arrive in 60-byte pieces,
// four per 80 ms frame (a fast service), and every frame is handled as the
// runtime would (the frame tick takes the blocks that became final and lays
// out the open rest, then the view is drawn). The baseline is one cold
// render of the finished answer with a fresh renderer, measured in the same
// run; the figures are processor time per frame, the worst frame, the whole
// stream as a multiple of that one render, and the 200 KB stream against the
// 20 KB one (linear cost keeps it near 10x). Also printed: the resident
// memory of the process holding an idle chat screen, and after the stream.
// Last, the hand-off alone (stream_handoff.hpp): processor time per piece
// of the 200 KB answer on its way into a real program loop, the way turns
// handed pieces over before the Stream command (baseline) against Stream.
#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "markdown/answer_presenter.hpp"
#include "markdown/renderer.hpp"
#include "repl/model.hpp"
#include "stream_handoff.hpp"
#include "support/answer_corpus.hpp"
#include "ui/styles.hpp"
#include "ui/theme.hpp"

namespace {

using namespace dovrel;
using bench::CpuSeconds;

constexpr std::size_t kPiece = 60;
constexpr int kPiecesPerFrame = 4;

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double ColdRender(const std::string& answer, int width) {
  const double start = CpuSeconds();
  auto r = repl::NewRenderer(width, ui::ThemeByName("dovrel").first, ui::Background::Dark, style::Profile::NoColor);
  auto out = r->Render(answer);
  const double spent = CpuSeconds() - start;
  if (!out || out->empty()) std::fprintf(stderr, "render failed\n");
  return spent;
}

struct StreamFigures {
  std::size_t bytes = 0;
  std::vector<double> frames;  // processor seconds per frame
  double total = 0;
  double cold = 0;
  double resident_mib = 0;
};

// One turn as `send` leaves it, without a service behind it, fed `answer`
// frame by frame, then ended.
StreamFigures StreamThrough(repl::Model& m, const std::string& answer, int width) {
  StreamFigures f;
  f.bytes = answer.size();
  m.turn.streaming = true;
  m.turn.started = repl::Clock::now();
  m.turn.answer.clear();
  m.turn.answer_stream.reset();
  if (auto presenter = markdown::AnswerPresenter::New(
          repl::RendererOptions(width, ui::ThemeByName("dovrel").first, m.opt.background, m.opt.profile),
          markdown::CodeNumbers::Shown)) {
    m.turn.answer_stream.emplace(std::move(*presenter));
  }
  const double start = CpuSeconds();
  auto at = repl::Clock::now();
  for (std::size_t pos = 0; pos < answer.size();) {
    const double frame_start = CpuSeconds();
    for (int i = 0; i < kPiecesPerFrame && pos < answer.size(); ++i, pos += kPiece) {
      (void)m.Update(repl::DeltaMsg{answer.substr(pos, kPiece), ""});
    }
    at += repl::kFramePeriod;
    (void)m.Update(repl::FrameMsg{at});
    (void)m.View();
    f.frames.push_back(CpuSeconds() - frame_start);
  }
  (void)m.Update(repl::DoneMsg{{}, std::nullopt});
  f.total = CpuSeconds() - start;
  f.resident_mib = ResidentMiB();
  f.cold = ColdRender(answer, width);
  return f;
}

void Print(const StreamFigures& f) {
  std::vector<double> sorted = f.frames;
  std::sort(sorted.begin(), sorted.end());
  const auto ms = [](double s) { return s * 1000.0; };
  const double mean = f.total / static_cast<double>(f.frames.size());
  fmt::print("{} KB answer, {} frames:\n", f.bytes / 1024, f.frames.size());
  fmt::print("  one cold render of the whole answer : {:8.2f} ms (baseline)\n", ms(f.cold));
  fmt::print("  frame, mean                         : {:8.3f} ms  ({:.3f} of the baseline)\n", ms(mean), mean / f.cold);
  fmt::print("  frame, median / 99th pct / worst    : {:8.3f} / {:.3f} / {:.3f} ms\n", ms(sorted[sorted.size() / 2]),
             ms(sorted[sorted.size() * 99 / 100]), ms(sorted.back()));
  fmt::print("  frame budget used by the worst frame: {:8.1f} %\n",
             100.0 * sorted.back() / std::chrono::duration<double>(repl::kFramePeriod).count());
  fmt::print("  whole stream, total CPU             : {:8.2f} ms  ({:.1f}x the baseline)\n", ms(f.total),
             f.total / f.cold);
}

std::vector<std::string> Pieces(const std::string& answer) {
  std::vector<std::string> pieces;
  for (std::size_t pos = 0; pos < answer.size(); pos += kPiece) pieces.push_back(answer.substr(pos, kPiece));
  return pieces;
}

// The cheapest of three runs of each way, interleaved so that load swings
// touch both alike.
void PrintHandOff(const std::vector<std::string>& pieces, std::chrono::microseconds pace) {
  double old_way = 1e9, stream = 1e9;
  for (int run = 0; run < 3; ++run) {
    old_way = std::min(old_way, bench::HandOffCpu(pieces, true, pace));
    stream = std::min(stream, bench::HandOffCpu(pieces, false, pace));
  }
  const auto us = [&](double s) { return s * 1e6 / static_cast<double>(pieces.size()); };
  const std::string how = pace.count() > 0 ? fmt::format("one piece every {} us", pace.count()) : "as fast as it can";
  fmt::print("  {:<28}: baseline {:6.2f} us CPU per piece, Stream {:6.2f} us  ({:.2f} of the baseline)\n", how,
             us(old_way), us(stream), stream / old_way);
}

}  // namespace

int main(int argc, char** argv) {
  // "--corpus BYTES" prints the corpus answer of that size (for
  // bench/stream_chat.sh) instead of measuring.
  if (argc == 3 && std::string_view(argv[1]) == "--corpus") {
    fmt::print("{}", testing::Answer(std::stoul(argv[2])));
    return 0;
  }
  // The model picks a conversation id by looking at the saved ones: keep it
  // away from the real home folder.
  char home[] = "/tmp/dovrel-bench-XXXXXX";
  if (mkdtemp(home) == nullptr) return 1;
  setenv("HOME", home, 1);
  const int width = 100, height = 40;

  repl::Options opt;
  opt.styles = ui::NewStyles(false, ui::ThemeByName("dovrel").first);
  opt.model = "demo-chat";
  opt.cwd = home;
  opt.me.plan.name = "pro";
  opt.usage.credits_total = 1000;
  opt.services = repl::RealServices(nullptr);  // no turn reaches the service: the answer is fed by hand

  auto m = std::make_unique<repl::Model>(Context::Background(), opt);
  m->Update(runtime::WindowSizeMsg{width, height});
  (void)m->View();
  const double idle_mib = ResidentMiB();

  fmt::print("chat stream: corpus answers in {} B pieces, {} per {} ms frame, {}x{} terminal\n", kPiece,
             kPiecesPerFrame, repl::kFramePeriod.count(), width, height);
  const StreamFigures small = StreamThrough(*m, testing::Answer(20 * 1024), width);
  Print(small);
  const StreamFigures large = StreamThrough(*m, testing::Answer(200 * 1024), width);
  Print(large);
  fmt::print("200 KB stream against 20 KB      : {:.1f}x the CPU for 10x the text (12x at most)\n",
             large.total / small.total);
  fmt::print("resident memory: idle chat screen {:.1f} MiB, after the 200 KB stream {:.1f} MiB\n", idle_mib,
             large.resident_mib);

  const std::vector<std::string> pieces = Pieces(testing::Answer(200 * 1024));
  fmt::print(
      "hand-off into the program loop, 200 KB answer in {} pieces (baseline: thread + queue + re-issued wait):\n",
      pieces.size());
  PrintHandOff(pieces, std::chrono::microseconds(0));
  PrintHandOff(pieces, std::chrono::microseconds(200));

  m.reset();
  std::filesystem::remove_all(home);
  return 0;
}
