// dovrel-tuidemo: a demo screen for the runtime. Type a line and press enter
// to print it above the live region; the live region shows the window size
// and how many lines were printed; ctrl+c quits. --alt runs it on the
// alternate screen, --tick adds a 100 ms counter (timer commands).
// --crash=segv|abort|terminate makes ctrl+x crash the program that way (a
// null write, abort(), an exception escaping a thread), for the tests that
// the terminal is restored all the same.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "core/context.hpp"
#include "line_input.hpp"
#include "platform/signals.hpp"
#include "runtime/program.hpp"
#include "style/style.hpp"

namespace dovrel::tuidemo {
namespace {

using namespace std::chrono_literals;

struct TickMsg {};

class Demo final : public runtime::Model {
 public:
  Demo(bool tick, std::string crash) : tick_(tick), crash_(std::move(crash)) {}

  runtime::Cmd Init() override { return tick_ ? NextTick() : nullptr; }

  runtime::Cmd Update(const runtime::Msg& msg) override {
    if (const auto* size = std::any_cast<runtime::WindowSizeMsg>(&msg)) {
      width_ = size->width;
      height_ = size->height;
    } else if (const auto* key = std::any_cast<runtime::KeyMsg>(&msg)) {
      return OnKey(*key);
    } else if (const auto* paste = std::any_cast<runtime::PasteMsg>(&msg)) {
      input_.Insert(paste->text);
    } else if (std::any_cast<TickMsg>(&msg) != nullptr) {
      ++ticks_;
      return NextTick();
    }
    return nullptr;
  }

  std::string View() override {
    if (width_ == 0) return "";
    const style::Style box = style::Style().RoundedBorder().Padding(0, 1).Width(std::max(10, width_ - 4));
    std::string header = fmt::format("  tuidemo · size {}x{} · printed {}", width_, height_, printed_);
    if (tick_) header += fmt::format(" · ticks {}", ticks_);
    std::string line = "❯ " + input_.View(std::max(10, width_ - 4) - 4);
    return header + "\n" + box.Render(line) + "\n  enter prints above · ctrl+c quits";
  }

 private:
  runtime::Cmd OnKey(const runtime::KeyMsg& key) {
    if (key.key == "ctrl+c") return runtime::Quit();
    if (key.key == "ctrl+x" && !crash_.empty()) Crash(crash_);
    if (key.key == "enter") {
      std::string text = input_.Value();
      if (text.empty()) return nullptr;
      input_.Clear();
      ++printed_;
      return runtime::Println("> " + text);
    }
    if (key.key == "esc") input_.Clear();
    input_.OnKey(key);
    return nullptr;
  }

  runtime::Cmd NextTick() {
    return runtime::Tick(100ms, [](auto) { return runtime::Msg(TickMsg{}); });
  }

  static void Crash(std::string_view how) {
    if (how == "segv") {
      volatile int* nowhere = nullptr;
      *nowhere = 1;
    } else if (how == "abort") {
      std::abort();
    } else if (how == "terminate") {
      std::thread([] { throw std::runtime_error("escaped"); }).join();
    }
  }

  bool tick_;
  std::string crash_;
  LineInput input_;
  int width_ = 0;
  int height_ = 0;
  int printed_ = 0;
  int ticks_ = 0;
};

}  // namespace
}  // namespace dovrel::tuidemo

int main(int argc, char** argv) {
  using namespace dovrel;
  runtime::Options options;
  bool tick = false;
  std::string crash;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--alt") {
      options.alt_screen = true;
    } else if (arg == "--tick") {
      tick = true;
    } else if (arg == "--crash=segv" || arg == "--crash=abort" || arg == "--crash=terminate") {
      crash = arg.substr(arg.find('=') + 1);
    } else {
      std::fprintf(stderr, "usage: dovrel-tuidemo [--alt] [--tick] [--crash=segv|abort|terminate]\n");
      return 2;
    }
  }
  style::SetProfile(style::Profile::Ansi256);
  CancelScope scope(Context::Background());
  platform::InterruptWatch interrupts(scope.Canceler());  // SIGINT from outside cancels
  tuidemo::Demo demo(tick, crash);
  auto r = runtime::Run(scope.Context(), demo, options);
  if (!r) {
    if (IsCanceled(r.error())) return 130;
    std::fprintf(stderr, "tuidemo: %s\n", r.error().Message().c_str());
    return 1;
  }
  return 0;
}
