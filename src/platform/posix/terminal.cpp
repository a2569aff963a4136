// The POSIX terminal: termios raw mode on standard input, poll(2) over the
// input and a self-pipe, SIGWINCH turned into a byte on that pipe. Signal
// handlers only touch state prepared in advance (async-signal-safe calls).
#include "platform/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <system_error>

namespace dovrel::platform {
namespace {

struct RestoreBytes {
  std::array<char, 256> bytes{};
  size_t len = 0;
};

// What the signal handlers need, set up before they are installed. The
// restore sequence changes with every frame: it is written into the buffer
// not in use and then switched to, so a handler always reads a whole one.
struct SignalState {
  volatile sig_atomic_t raw = 0;
  int in_fd = -1;
  int out_fd = -1;
  termios saved{};
  std::array<RestoreBytes, 2> restore{};
  std::atomic<int> active{0};
};
SignalState g_state;
static_assert(std::atomic<int>::is_always_lock_free);

bool SetRestoreBytes(std::string_view bytes) {
  if (bytes.size() > RestoreBytes{}.bytes.size()) return false;
  const int next = 1 - g_state.active.load();
  RestoreBytes& b = g_state.restore[static_cast<size_t>(next)];
  std::copy(bytes.begin(), bytes.end(), b.bytes.begin());
  b.len = bytes.size();
  g_state.active.store(next);
  return true;
}
std::atomic<int> g_resized{0};
// The wake-up pipe: created once and never closed, so a SIGWINCH handler
// running on another thread never writes to a closed or reused descriptor.
int g_wake[2] = {-1, -1};

bool OpenWakePipe() {
  static const bool ok = ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) == 0;
  return ok;
}

// Signals whose default action ends the process: those sent to end it, and
// the fatal ones of a crash (SIGABRT also for std::terminate and assertions).
constexpr std::array kEndSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// A crash from running out of stack still needs a stack for the handler.
std::array<char, 64 * 1024> g_alt_stack;

void WriteAll(int fd, const char* data, size_t len) {
  while (len > 0) {
    ssize_t n = ::write(fd, data, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    len -= static_cast<size_t>(n);
  }
}

void OnWindowChange(int) {
  int saved_errno = errno;
  g_resized.store(1);
  char b = 'r';
  [[maybe_unused]] ssize_t n = ::write(g_wake[1], &b, 1);
  errno = saved_errno;
}

// Put the terminal back, then die of the same signal so the parent sees the
// conventional status (128 + signal number in a shell).
// Async-signal-safe: a write and tcsetattr of what was prepared.
void RestoreNow() {
  if (g_state.raw == 0) return;
  g_state.raw = 0;
  const RestoreBytes& b = g_state.restore[static_cast<size_t>(g_state.active.load())];
  // Never blocks: a terminal closing (its pane killed, SIGHUP) stops reading
  // first and goes away only later, so a blocking write would hold the
  // process for as long. What does not fit at once is dropped; the flag is
  // put back, as the shell shares the descriptor.
  const int flags = ::fcntl(g_state.out_fd, F_GETFL);
  if (flags >= 0) ::fcntl(g_state.out_fd, F_SETFL, flags | O_NONBLOCK);
  WriteAll(g_state.out_fd, b.bytes.data(), b.len);
  if (flags >= 0) ::fcntl(g_state.out_fd, F_SETFL, flags);
  ::tcsetattr(g_state.in_fd, TCSANOW, &g_state.saved);
}

// std::terminate restores before the default handler prints what escaped,
// so the message lands below the conversation instead of inside the live
// region; the abort that follows finds the terminal restored.
std::terminate_handler g_previous_terminate = nullptr;
[[noreturn]] void OnTerminate() {
  RestoreNow();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

// The fatal signals of a fault are re-raised when the handler returns: the
// faulting instruction runs again under the default action.
void OnEndSignal(int sig) {
  RestoreNow();
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);  // delivered when this handler returns
}

Error Errno(std::string_view what) {
  std::string text = std::generic_category().message(errno);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return Error::Wrap(what, Error(std::move(text)));
}

class PosixTerminal final : public Terminal {
 public:
  PosixTerminal(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}

  ~PosixTerminal() override { Restore(); }

  Result<> EnterRaw(std::string restore_sequence) override {
    if (raw_) return {};
    if (restore_sequence.size() > RestoreBytes{}.bytes.size()) {
      return Fail("enter raw mode: restore sequence too long");
    }
    termios saved{};
    if (::tcgetattr(in_fd_, &saved) != 0) return Fail(Errno("enter raw mode"));
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    g_state.in_fd = in_fd_;
    g_state.out_fd = out_fd_;
    g_state.saved = saved;
    SetRestoreBytes(restore_sequence);
    InstallHandlers();
    if (::tcsetattr(in_fd_, TCSANOW, &raw) != 0) {
      Error err = Errno("enter raw mode");
      RemoveHandlers();
      return Fail(err);
    }
    g_state.raw = 1;
    raw_ = true;
    restore_ = std::move(restore_sequence);
    return {};
  }

  void SetRestoreSequence(std::string restore_sequence) override {
    if (!SetRestoreBytes(restore_sequence)) return;
    restore_ = std::move(restore_sequence);
  }

  void Restore() override {
    if (!raw_) return;
    raw_ = false;
    g_state.raw = 0;
    WriteAll(out_fd_, restore_.data(), restore_.size());
    ::tcsetattr(in_fd_, TCSANOW, &g_state.saved);
    RemoveHandlers();
  }

  Result<TerminalSize> Size() override {
    winsize ws{};
    if (::ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 && ::ioctl(in_fd_, TIOCGWINSZ, &ws) != 0) {
      return Fail(Errno("terminal size"));
    }
    if (ws.ws_col == 0 || ws.ws_row == 0) return Fail("terminal size: unknown");
    return TerminalSize{ws.ws_col, ws.ws_row};
  }

  Result<> Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = ::write(out_fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        pollfd p{out_fd_, POLLOUT, 0};
        ::poll(&p, 1, -1);
        continue;
      }
      if (n < 0) return Fail(Errno("write terminal"));
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
  }

  Result<TerminalInput> Read(std::optional<std::chrono::milliseconds> timeout) override {
    std::array<pollfd, 2> fds{{{in_fd_, POLLIN, 0}, {g_wake[0], POLLIN, 0}}};
    int ms = timeout ? static_cast<int>(std::max<std::chrono::milliseconds::rep>(
                           0, std::min<std::chrono::milliseconds::rep>(timeout->count(), 1 << 30)))
                     : -1;
    TerminalInput in;
    int ready = ::poll(fds.data(), fds.size(), ms);
    if (ready < 0 && errno != EINTR) return Fail(Errno("wait for terminal input"));
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) DrainPipe();
    in.resized = g_resized.exchange(0) != 0;
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      std::array<char, 4096> buf{};
      ssize_t n = ::read(in_fd_, buf.data(), buf.size());
      if (n == 0) return Fail("read terminal: end of input");
      if (n < 0 && errno != EINTR && errno != EAGAIN) return Fail(Errno("read terminal"));
      if (n > 0) in.bytes.assign(buf.data(), static_cast<size_t>(n));
    }
    return in;
  }

  void Wake() override {
    char b = 'w';
    [[maybe_unused]] ssize_t n = ::write(g_wake[1], &b, 1);  // a full pipe already wakes
  }

 private:
  void DrainPipe() {
    std::array<char, 64> buf{};
    while (::read(g_wake[0], buf.data(), buf.size()) > 0) {
    }
  }

  // The alternate signal stack is this thread's (the one entering raw mode,
  // which runs the screen): a stack overflow elsewhere dies unrestored.
  void InstallHandlers() {
    stack_t alt{};
    alt.ss_sp = g_alt_stack.data();
    alt.ss_size = g_alt_stack.size();
    has_old_stack_ = ::sigaltstack(&alt, &old_stack_) == 0;
    struct sigaction act{};
    sigemptyset(&act.sa_mask);
    act.sa_handler = OnWindowChange;
    act.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &act, &old_winch_);
    act.sa_handler = OnEndSignal;
    act.sa_flags = SA_ONSTACK;
    for (size_t i = 0; i < kEndSignals.size(); ++i) {
      ::sigaction(kEndSignals[i], &act, &old_end_[i]);
    }
    g_previous_terminate = std::set_terminate(OnTerminate);
  }

  void RemoveHandlers() {
    ::sigaction(SIGWINCH, &old_winch_, nullptr);
    for (size_t i = 0; i < kEndSignals.size(); ++i) {
      ::sigaction(kEndSignals[i], &old_end_[i], nullptr);
    }
    if (has_old_stack_) ::sigaltstack(&old_stack_, nullptr);
    std::set_terminate(g_previous_terminate);
  }

  int in_fd_;
  int out_fd_;
  bool raw_ = false;
  std::string restore_;
  struct sigaction old_winch_{};
  stack_t old_stack_{};
  bool has_old_stack_ = false;
  std::array<struct sigaction, kEndSignals.size()> old_end_{};
};

}  // namespace

Result<std::unique_ptr<Terminal>> OpenTerminal() {
  if (!OpenWakePipe()) return Fail(Errno("open terminal"));
  return std::make_unique<PosixTerminal>(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace dovrel::platform
