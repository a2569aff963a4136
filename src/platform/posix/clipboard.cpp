// The clipboard on POSIX desktops: a clipboard program of the session is fed
// the text on its standard input; without one, the terminal can take OSC 52.
#include "platform/clipboard.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/run_program.hpp"
#include "platform/terminal_info.hpp"

namespace dovrel::platform {
namespace {

constexpr auto kToolLimit = std::chrono::milliseconds(3000);

struct Tool {
  std::vector<std::string> argv;  // argv[0] is the program's name
};

bool NonEmpty(std::string_view name) {
  auto value = GetEnv(name);
  return value && !value->empty();
}

/// The programs worth trying in this session, in order of preference.
std::vector<Tool> Candidates() {
  std::vector<Tool> out;
  if (NonEmpty("WAYLAND_DISPLAY")) out.push_back({{"wl-copy"}});
  if (NonEmpty("DISPLAY")) {
    out.push_back({{"xclip", "-selection", "clipboard"}});
    out.push_back({{"xsel", "--clipboard", "--input"}});
  }
  return out;
}

}  // namespace

Result<> WriteClipboard(std::string_view text) {
  std::optional<Error> first;
  for (const Tool& t : Candidates()) {
    auto program = FindProgram(t.argv.front());
    if (!program) continue;
    auto ran = RunWithInput(*program, t.argv, text, kToolLimit);
    if (ran) return {};
    if (!first) first = ran.error();
  }
  return Fail(first.value_or(Error("no clipboard available")));
}

std::optional<std::string> TerminalClipboard(std::string_view text) {
  if (!IsTerminal(1)) return std::nullopt;
  return Osc52(text, CurrentMultiplexer());
}

}  // namespace dovrel::platform
