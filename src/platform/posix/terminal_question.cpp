/*
 * Asks through a Tty opened anew for each call and closed by its destructor on every return path.
 * AskOnTerminal writes the whole question, gathers bytes up to a newline and lets IsYes judge
 * them. Terminal modes stay untouched, so echo and line editing remain the terminal's.
 */
#include "platform/terminal_question.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace dovrel::platform {
namespace {

/// The controlling terminal, closed when it goes out of scope.
class Tty {
 public:
  Tty() : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  ~Tty() {
    if (fd_ >= 0) ::close(fd_);
  }
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;
  int Descriptor() const { return fd_; }

 private:
  int fd_;
};

// Only trailing spaces and carriage returns are dropped: "y \r" is yes, while " y" and "YES" are
// no.
bool IsYes(std::string answer) {
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
  return answer.empty() || answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

}  // namespace

bool HasQuestionTerminal() { return Tty().Descriptor() >= 0; }

Result<bool> AskOnTerminal(std::string_view question) {
  Tty tty;
  if (tty.Descriptor() < 0) return Fail("no terminal to ask on");
  for (size_t done = 0; done < question.size();) {
    const ssize_t n = ::write(tty.Descriptor(), question.data() + done, question.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail("no terminal to ask on");
    done += static_cast<size_t>(n);
  }
  std::string answer;
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(tty.Descriptor(), &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // A read error ends here too, and text gathered so far is dropped: "y" without a newline is
    // no.
    if (n <= 0) return false;  // end of input is no
    if (c == '\n') break;
    answer += c;
  }
  return IsYes(std::move(answer));
}

}  // namespace dovrel::platform
