/*
 * Tells the user that a long turn has ended, in one of two ways that exclude each other. Both
 * start from the same test of elapsed time and focus; then a configured command runs in the
 * background with JSON on its input, or, without one, the bell and an optional desktop
 * notification are returned as text for the terminal. A caller can therefore ask for both after
 * every turn and get at most one.
 */
#include "repl/notify.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/error.hpp"
#include "platform/run_program.hpp"
#include "platform/terminal_info.hpp"
#include "style/style.hpp"

namespace dovrel::repl {
namespace {

// A notifier that hangs must not pile up: it is stopped after this.
constexpr std::chrono::milliseconds kCommandLimit{10000};

}  // namespace

std::string ReadyText(std::chrono::steady_clock::duration elapsed, std::string_view model) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  return fmt::format("dovrel: answer ready · {:.1f}s · {}", seconds, model);
}

bool Notifier::Due(std::chrono::steady_clock::duration elapsed) const {
  // Zero has to be tested apart, since every elapsed time would reach it. A turn exactly as long
  // as the limit counts as due.
  return after.count() > 0 && elapsed >= after && !focused;
}

std::string Notifier::TurnEnded(std::chrono::steady_clock::duration elapsed, std::string_view model) const {
  if (!Due(elapsed) || !command.empty()) return "";
  std::string out = "\a";
  // The model name is the service's text: nothing in it may end the sequence.
  if (osc9) out += "\x1b]9;" + style::Sanitize(ReadyText(elapsed, model), false) + "\a";
  return out;
}

runtime::Cmd Notifier::RunCommand(std::chrono::steady_clock::duration elapsed, std::string_view model,
                                  std::string_view conversation) const {
  if (!Due(elapsed) || command.empty()) return {};
  // The task owns copies of the words and the finished JSON, because the string views passed in
  // may be gone by the time it runs.
  return [argv = command, input = CommandInput(elapsed, model, conversation)]() -> runtime::Msg {
    const auto program = platform::FindProgram(argv.front());
    if (!program) return Error(fmt::format("notify_command: {} not found", argv.front()));
    if (auto ran = platform::RunWithInput(*program, argv, input, kCommandLimit); !ran) {
      return Error::Wrap("notify_command", ran.error());
    }
    return {};
  };
}

// Blanks in a row count as one break: "say  done" gives "say" from 0 to 3, then "done" from 5 to
// 9. A setting of blanks only gives no words, which leaves the bell in use.
std::vector<std::string> CommandWords(std::string_view setting) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < setting.size()) {
    const size_t start = setting.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    // The last word has no blank after it, so npos is cut down to the end of the setting.
    const size_t end = std::min(setting.find_first_of(" \t", start), setting.size());
    words.emplace_back(setting.substr(start, end - start));
    at = end;
  }
  return words;
}

std::string CommandInput(std::chrono::steady_clock::duration elapsed, std::string_view model,
                         std::string_view conversation) {
  const nlohmann::ordered_json j{{"event", "answer_ready"},
                                 {"model", model},
                                 {"elapsed_ms", std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()},
                                 {"conversation", conversation}};
  // Invalid UTF-8 is replaced instead of making dump throw. The object stays on one line, ended by
  // the line break.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool TerminalShowsOsc9() {
  static constexpr std::array<std::string_view, 3> kKnown = {"iTerm.app", "WezTerm", "ghostty"};
  const std::optional<std::string> program = platform::GetEnv("TERM_PROGRAM");
  if (!program) return false;
  for (std::string_view known : kKnown) {
    // The match is exact, including case.
    if (*program == known) return true;
  }
  return false;
}

}  // namespace dovrel::repl
