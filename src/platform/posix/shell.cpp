/*
 * Runs a command through the user's shell and hands its output and error text, mixed in one pipe,
 * to a callback on the calling thread. RunShell forks, Exec turns the child into the shell, and
 * the parent loops over a cancel check, a wait that does not block and a short poll of the pipe.
 * The child leads its own process group, so stopping reaches the processes it started there too.
 */
#include "platform/shell.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "platform/terminal_info.hpp"

namespace dovrel::platform {
namespace {

/// The child: its own process group, the folder, default signals, the pipe
/// as output, the null device as input. Only async-signal-safe calls.
[[noreturn]] void Exec(const char* shell, const char* command, const char* cwd, int out) {
  ::setpgid(0, 0);
  // A blocked mask and ignored signals survive exec, so both are reset or the command could miss
  // them.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGCHLD, SIGTSTP, SIGTTOU, SIGTTIN}) ::signal(sig, SIG_DFL);
  const int null = ::open("/dev/null", O_RDONLY);
  if (null >= 0) ::dup2(null, 0);
  ::dup2(out, 1);
  ::dup2(out, 2);
  // Exits with _exit, as exit would run the parent's cleanup handlers and flush its copied buffers
  // in the child.
  if (::chdir(cwd) != 0) _exit(127);
  ::execl(shell, shell, "-c", command, static_cast<char*>(nullptr));
  _exit(127);
}

int StatusCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Follows the shell convention: a child ended by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace

Result<ShellExit> RunShell(const Context& ctx, std::string_view command, const std::string& cwd,
                           const std::function<void(std::string_view)>& output) {
  const std::string shell = GetEnv("SHELL").value_or("/bin/sh");
  // Copied before the fork, since a view need not end in a null and the child should not allocate.
  const std::string text(command);
  std::array<int, 2> pipe_fds{};
  if (::pipe2(pipe_fds.data(), O_CLOEXEC) != 0) return Fail(fmt::format("start {}: {}", shell, std::strerror(errno)));
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return Fail(fmt::format("start {}: {}", shell, std::strerror(errno)));
  }
  if (pid == 0) Exec(shell.c_str(), text.c_str(), cwd.c_str(), pipe_fds[1]);
  ::setpgid(pid, pid);  // also here, so the group exists before any kill
  ::close(pipe_fds[1]);
  ShellExit result;
  using std::chrono::steady_clock;
  std::optional<steady_clock::time_point> killed_at;
  std::optional<steady_clock::time_point> exited_at;
  int status = 0;
  std::array<char, 16384> buffer{};
  for (;;) {
    if (ctx.Done() && !result.stopped) {
      result.stopped = true;
      ::kill(-pid, SIGTERM);
      killed_at = steady_clock::now();
    }
    // The group gets one second to end after SIGTERM; the reset makes SIGKILL go out only once
    // from this loop.
    if (killed_at && steady_clock::now() - *killed_at > std::chrono::seconds(1)) {
      ::kill(-pid, SIGKILL);
      killed_at.reset();
    }
    if (!exited_at && ::waitpid(pid, &status, WNOHANG) == pid) exited_at = steady_clock::now();
    // A background job the command left holding the output is not waited for.
    if (exited_at && steady_clock::now() - *exited_at > std::chrono::milliseconds(500)) break;
    pollfd fd{pipe_fds[0], POLLIN, 0};
    // Waits at most 50 ms, so cancelling and the two time limits are noticed even when the command
    // prints nothing.
    const int ready = ::poll(&fd, 1, 50);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = ::read(pipe_fds[0], buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    // Zero means every write end is closed, so no more output can come.
    if (n <= 0) break;
    output(std::string_view(buffer.data(), static_cast<size_t>(n)));
  }
  ::close(pipe_fds[0]);
  // Output can end before the shell does; its status must still be collected, or code would be
  // derived from the initial 0.
  if (!exited_at) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // What the shell left behind in its group goes with it when stopped.
  if (result.stopped) ::kill(-pid, SIGKILL);
  result.code = StatusCode(status);
  return result;
}

}  // namespace dovrel::platform
