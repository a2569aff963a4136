#include "repl/notify.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>

#include "platform/terminal_info.hpp"
#include "style/style.hpp"

namespace dovrel::repl {

std::string ReadyText(std::chrono::steady_clock::duration elapsed, std::string_view model) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  return fmt::format("dovrel: answer ready · {:.1f}s · {}", seconds, model);
}

std::string Notifier::TurnEnded(std::chrono::steady_clock::duration elapsed, std::string_view model) const {
  if (after.count() <= 0 || elapsed < after || focused) return "";
  std::string out = "\a";
  // The model name is the service's text: nothing in it may end the sequence.
  if (osc9) out += "\x1b]9;" + style::Sanitize(ReadyText(elapsed, model), false) + "\a";
  return out;
}

bool TerminalShowsOsc9() {
  static constexpr std::array<std::string_view, 3> kKnown = {"iTerm.app", "WezTerm", "ghostty"};
  const std::optional<std::string> program = platform::GetEnv("TERM_PROGRAM");
  if (!program) return false;
  for (std::string_view known : kKnown) {
    if (*program == known) return true;
  }
  return false;
}

}  // namespace dovrel::repl
