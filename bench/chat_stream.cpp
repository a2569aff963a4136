// Cost of streaming a long answer through the chat screen, without a
// terminal: a 200 KB Markdown answer arrives in 60-byte pieces, four per
// 80 ms frame (a fast service), and every frame is handled as the runtime
// would (the frame tick re-renders the answer, then the view is drawn).
// The baseline is one cold render of the finished answer with a fresh
// renderer, measured in the same run; the figures are processor time per
// frame and the whole stream as a multiple of that one render. Also
// printed: the resident memory of the process holding an idle chat screen,
// and after the stream.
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
#include "markdown/renderer.hpp"
#include "repl/model.hpp"
#include "ui/styles.hpp"
#include "ui/theme.hpp"

namespace {

using namespace dovrel;
using bench::CpuSeconds;

constexpr std::size_t kAnswerBytes = 200 * 1024;
constexpr std::size_t kPiece = 60;
constexpr int kPiecesPerFrame = 4;

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// One section of a typical engineering answer; `n` keeps sections distinct.
std::string Section(int n) {
  return fmt::format(R"md(## Step {0}: bound the request body

The handler in `server/handler_{0}.go` reads the **whole body** before it checks the size, so a
large upload can exhaust memory. Limit the reader first, then decode.

```go
func handle{0}(w http.ResponseWriter, r *http.Request) {{
	r.Body = http.MaxBytesReader(w, r.Body, 1<<20)
	var req Request
	if err := json.NewDecoder(r.Body).Decode(&req); err != nil {{
		http.Error(w, "bad request: "+err.Error(), http.StatusBadRequest)
		return
	}}
}}
```

- keep the limit in one place (`maxBody = {0}`)
- return *413* instead of 400 when the limit is hit

| option | default | meaning |
|--------|--------:|---------|
| max_body | {0} | bytes accepted per request |

)md",
                     n);
}

std::string Answer() {
  std::string out = "# Fixing the upload path\n\n";
  for (int n = 1; out.size() < kAnswerBytes; ++n) out += Section(n);
  out.resize(kAnswerBytes);
  return out;
}

double ColdRender(const std::string& answer, int width) {
  const double start = CpuSeconds();
  auto r = repl::NewRenderer(width, ui::ThemeByName("dovrel").first);
  auto out = r->Render(answer);
  const double spent = CpuSeconds() - start;
  if (!out || out->empty()) std::fprintf(stderr, "render failed\n");
  return spent;
}

}  // namespace

int main() {
  // The model picks a conversation id by looking at the saved ones: keep it
  // away from the real home folder.
  char home[] = "/tmp/dovrel-bench-XXXXXX";
  if (mkdtemp(home) == nullptr) return 1;
  setenv("HOME", home, 1);

  const std::string answer = Answer();
  const int width = 100, height = 40;

  repl::Options opt;
  opt.Styles = ui::NewStyles(false, ui::ThemeByName("dovrel").first);
  opt.Model = "demo-chat";
  opt.Cwd = home;
  opt.Me.Plan.Name = "pro";
  opt.Usage.CreditsTotal = 1000;

  auto m = std::make_unique<repl::Model>(Context::Background(), opt);
  m->Update(runtime::WindowSizeMsg{width, height});
  (void)m->View();
  const double idleMiB = ResidentMiB();

  // A turn as `send` leaves it, without a service behind it.
  m->streaming = true;
  m->started = repl::Clock::now();
  m->events = std::make_shared<repl::EventQueue>(repl::kQueueCapacity);

  std::vector<double> frames;
  const double streamStart = CpuSeconds();
  auto at = repl::Clock::now();
  for (std::size_t pos = 0; pos < answer.size();) {
    const double frameStart = CpuSeconds();
    for (int i = 0; i < kPiecesPerFrame && pos < answer.size(); ++i, pos += kPiece) {
      (void)m->Update(repl::DeltaMsg{answer.substr(pos, kPiece), ""});
    }
    at += repl::kFramePeriod;
    (void)m->Update(repl::FrameMsg{at});
    (void)m->View();
    frames.push_back(CpuSeconds() - frameStart);
  }
  const double stream = CpuSeconds() - streamStart;
  const double streamedMiB = ResidentMiB();
  const double cold = ColdRender(answer, width);

  std::vector<double> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  const auto ms = [](double s) { return s * 1000.0; };
  fmt::print("chat stream: {} KB answer, {} B pieces, {} per {} ms frame, {} frames, {}x{} terminal\n",
             kAnswerBytes / 1024, kPiece, kPiecesPerFrame, repl::kFramePeriod.count(), frames.size(), width,
             height);
  fmt::print("  one cold render of the whole answer : {:8.2f} ms (baseline)\n", ms(cold));
  fmt::print("  frame, mean                         : {:8.3f} ms  ({:.3f} of the baseline)\n",
             ms(stream / static_cast<double>(frames.size())), stream / static_cast<double>(frames.size()) / cold);
  fmt::print("  frame, median / 99th pct / last     : {:8.3f} / {:.3f} / {:.3f} ms\n", ms(sorted[sorted.size() / 2]),
             ms(sorted[sorted.size() * 99 / 100]), ms(frames.back()));
  fmt::print("  frame budget used by the last frame : {:8.1f} %\n",
             100.0 * frames.back() / std::chrono::duration<double>(repl::kFramePeriod).count());
  fmt::print("  whole stream                        : {:8.2f} ms  ({:.1f}x the baseline)\n", ms(stream), stream / cold);
  fmt::print("resident memory: idle chat screen {:.1f} MiB, after the stream {:.1f} MiB\n", idleMiB, streamedMiB);

  m.reset();
  std::filesystem::remove_all(home);
  return 0;
}
