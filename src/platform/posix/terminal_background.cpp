#include "platform/terminal_background.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal_keyboard.hpp"

namespace dovrel::platform {
namespace {

// DA1 asks for the device attributes, which every terminal answers
// ("ESC [ ? … c"): sent after a question, its answer closes the exchange.
constexpr std::string_view kDeviceAttributes = "\x1b[c";

bool HasDeviceAttributes(std::string_view answers) {
  const std::size_t at = answers.find("\x1b[?");
  return at != std::string_view::npos && answers.find('c', at) != std::string_view::npos;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads what the terminal sends until the device attributes arrive or the
// deadline passes.
std::string ReadAnswers(int input, std::chrono::steady_clock::time_point deadline) {
  std::string answers;
  char buffer[256];
  while (!HasDeviceAttributes(answers)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{input, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = ::read(input, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    answers.append(buffer, static_cast<std::size_t>(n));
  }
  return answers;
}

// Asks `question` and DA1 with the terminal's echo and line editing off;
// returns what came back ("" when either side is no terminal).
std::string Ask(int input, int output, std::string_view question, std::chrono::milliseconds wait) {
  if (::isatty(input) != 1 || ::isatty(output) != 1) return {};
  termios saved{};
  if (::tcgetattr(input, &saved) != 0) return {};
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // answers arrive unbuffered and unseen
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  if (::tcsetattr(input, TCSANOW, &quiet) != 0) return {};
  const auto deadline = std::chrono::steady_clock::now() + wait;
  const std::string questions = std::string(question) + std::string(kDeviceAttributes);
  const std::string answers = WriteAll(output, questions) ? ReadAnswers(input, deadline) : std::string();
  ::tcsetattr(input, TCSANOW, &saved);
  return answers;
}

}  // namespace

std::optional<std::string> QueryBackgroundColor(int input, int output, std::chrono::milliseconds wait) {
  return ParseBackgroundAnswer(Ask(input, output, "\x1b]11;?\x1b\\", wait));
}

bool QueryKittyKeyboard(int input, int output, std::chrono::milliseconds wait) {
  return HasKittyKeyboardAnswer(Ask(input, output, "\x1b[?u", wait));
}

}  // namespace dovrel::platform
