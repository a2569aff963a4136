// Helper programs on POSIX: started with posix_spawn (no shell), fed their
// input through a socket, waited for with a deadline.
#include "platform/run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/posix/spawn_setup.hpp"
#include "platform/posix/sys_error.hpp"
#include "platform/terminal_info.hpp"

extern char** environ;

namespace dovrel::platform {
namespace {

using Deadline = std::chrono::steady_clock::time_point;

int MsLeft(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

/// Writes all of `text` to the non-blocking socket `fd` before `deadline`.
Result<> Feed(int fd, std::string_view text, Deadline deadline, const std::string& name) {
#ifdef MSG_NOSIGNAL
  constexpr int kFlags = MSG_NOSIGNAL;  // a program that stops reading must not kill us
#else
  constexpr int kFlags = 0;
#endif
  while (!text.empty()) {
    const ssize_t n = ::send(fd, text.data(), text.size(), kFlags);
    if (n > 0) {
      text.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Fail(posix::SysError("write to", name, errno));
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, MsLeft(deadline)) <= 0 && MsLeft(deadline) == 0) {
      return Fail(name + ": did not read the text");
    }
  }
  return {};
}

/// Waits for `pid` until `deadline`; a program still running then is killed.
Result<> Reap(pid_t pid, Deadline deadline, const std::string& name) {
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return Fail(posix::SysError("wait for", name, errno));
    if (MsLeft(deadline) == 0) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return Fail(name + ": did not finish");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (WIFEXITED(status)) return Fail(name + ": exit status " + std::to_string(WEXITSTATUS(status)));
  return Fail(name + ": killed by signal " + std::to_string(WTERMSIG(status)));
}

struct Fd {
  int fd = -1;
  ~Fd() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

}  // namespace

std::optional<std::string> FindProgram(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) return std::string(name);
  return posix::FindOnPath(std::string(name));
}

Result<> RunWithInput(const std::string& program, const std::vector<std::string>& argv_in, std::string_view input,
                      std::chrono::milliseconds limit) {
  const std::string& name = argv_in.front();
  // The child reads the text from a socket: a pipe would raise SIGPIPE here
  // if the program quit early.
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return Fail(posix::SysError("socketpair", "", errno));
  }
  Fd ours{ends[0]}, theirs{ends[1]};
#ifdef SO_NOSIGPIPE
  const int on = 1;
  ::setsockopt(ours.fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
  std::vector<std::string> args = argv_in;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  {
    posix::SpawnSetup setup(theirs.fd);
    if (int rc = ::posix_spawn(&pid, program.c_str(), &setup.files, &setup.attr, argv.data(), environ); rc != 0) {
      return Fail(posix::SysError("start", name, rc));
    }
  }
  theirs.Close();
  ::fcntl(ours.fd, F_SETFL, ::fcntl(ours.fd, F_GETFL) | O_NONBLOCK);
  const Deadline deadline = std::chrono::steady_clock::now() + limit;
  auto fed = Feed(ours.fd, input, deadline, name);
  ours.Close();  // end of input
  auto waited = Reap(pid, deadline, name);
  if (!fed) return fed;
  return waited;
}

}  // namespace dovrel::platform
