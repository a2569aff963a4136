// dovrel-keydump: shows, for every read from the terminal, the raw bytes (as
// escapes), the milliseconds since the previous read, and the keys or pastes
// the runtime's decoder makes of them; window-size changes too. ctrl+d quits.
// Useful to see what a real terminal sends for a key the screens miss.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/terminal.hpp"
#include "runtime/key_decoder.hpp"

namespace {

using namespace dovrel;
using Clock = std::chrono::steady_clock;

// Makes raw input printable on one line. The loop variable is unsigned so that bytes from 0x80 up
// compare as large values, not negative ones; UTF-8 é therefore prints as \xc3\xa9.
std::string Escaped(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      out += "\\e";
    } else if (c < 0x20 || c == 0x7f) {
      // Flipping bit 0x40 gives caret notation: 0x03 becomes ^C and 0x7f becomes ^?.
      out += fmt::format("^{}", static_cast<char>(c ^ 0x40));
    } else if (c >= 0x80) {
      out += fmt::format("\\x{:02x}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Anything that is not a key is taken to be a paste; std::get would throw if the variant held
// another type.
std::string Describe(const runtime::InputEvent& ev) {
  if (const auto* k = std::get_if<runtime::KeyMsg>(&ev)) {
    return k->text.empty() ? fmt::format("[{}]", k->key) : fmt::format("[{}] text \"{}\"", k->key, k->text);
  }
  return fmt::format("[paste] {} bytes: \"{}\"", std::get<runtime::PasteMsg>(ev).text.size(),
                     Escaped(std::get<runtime::PasteMsg>(ev).text));
}

class KeyDump {
 public:
  explicit KeyDump(platform::Terminal& term) : term_(term) {}

  Result<> Run() {
    Say("keydump: press keys (ctrl+d quits)");
    if (auto size = term_.Size()) Say(fmt::format("size {}x{}", size->width, size->height));
    auto last = Clock::now();
    for (;;) {
      auto deadline = decoder_.Deadline();
      std::optional<std::chrono::milliseconds> wait;
      // Rounding up keeps the wait from ending before the deadline: 0.4 ms left becomes 1 ms,
      // where truncation would give 0.
      if (deadline) wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      auto in = term_.Read(wait);
      if (!in) return Fail(in.error());
      auto now = Clock::now();
      if (in->resized) {
        if (auto size = term_.Size()) Say(fmt::format("resized to {}x{}", size->width, size->height));
      }
      if (!in->bytes.empty()) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
        // Moves only when bytes arrive, so resizes and time-outs do not shorten the next gap
        // shown.
        last = now;
        Say(fmt::format("+{:>5} ms  {:<24} {}", ms, Escaped(in->bytes), Events(decoder_.Feed(in->bytes, now))));
      }
      // Runs on every pass, after Feed and with the same time, so it already takes the new bytes
      // into account. A line appears only if events come out.
      if (std::string late = Events(decoder_.Timeout(now)); !late.empty()) {
        Say(fmt::format("{:>9}  {:<24} {}", "time-out", "", late));
      }
      // Tested last, so the line showing ctrl+d is still printed.
      if (quit_) return {};
    }
  }

 private:
  // Besides formatting, this sets quit_, so every decoded batch has to pass through here for
  // ctrl+d to work.
  std::string Events(const std::vector<runtime::InputEvent>& events) {
    std::string out;
    for (const auto& ev : events) {
      if (const auto* k = std::get_if<runtime::KeyMsg>(&ev); k != nullptr && k->key == "ctrl+d") quit_ = true;
      out += Describe(ev) + " ";
    }
    return out;
  }
  void Say(const std::string& line) { (void)term_.Write(line + "\r\n"); }

  platform::Terminal& term_;
  runtime::KeyDecoder decoder_;
  bool quit_ = false;
};

}  // namespace

int main() {
  auto term = platform::OpenTerminal();
  if (!term) {
    std::fprintf(stderr, "keydump: %s\n", term.error().Message().c_str());
    return 1;
  }
  // Bracketed paste on, so pastes show as such.
  auto raw = platform::RawMode::Enter(**term, "\x1b[?2004l");
  if (!raw) {
    std::fprintf(stderr, "keydump: %s\n", raw.error().Message().c_str());
    return 1;
  }
  (void)(*term)->Write("\x1b[?2004h");
  // raw was declared after term and so is destroyed first, while the terminal still exists.
  auto r = KeyDump(**term).Run();
  if (!r) {
    (void)(*term)->Write(fmt::format("keydump: {}\r\n", r.error().Message()));
    return 1;
  }
  return 0;
}
