// Runs a program (normally the built dovrel binary) the way a user would:
// its own environment, working folder and, on request, a terminal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace dovrel::cli::testing {

struct ProgramRun {
  std::vector<std::string> args;  // after the program name
  std::vector<std::string> env;   // "NAME=value"; nothing else is inherited but PATH
  std::string cwd;
  bool terminal = false;    // stdout and stderr on one pseudo-terminal
  bool remove_cwd = false;  // delete the working folder after entering it
  int uid = -1;             // run as this user (needs root)
};

struct ProgramResult {
  std::string out;  // with `terminal`, everything the terminal showed
  std::string err;
  int code = -1;
};

/// The dovrel binary next to this test binary (both live in the build folder).
inline std::string DovrelPath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "dovrel").string();
}

namespace detail {

[[noreturn]] inline void Exec(const std::string& program, const ProgramRun& run) {
  if (!run.cwd.empty() && ::chdir(run.cwd.c_str()) != 0) _exit(126);
  if (run.remove_cwd && ::rmdir(run.cwd.c_str()) != 0) _exit(126);
  if (run.uid >= 0 && (::setgid(run.uid) != 0 || ::setuid(run.uid) != 0)) _exit(126);
  std::vector<std::string> env = run.env;
  if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  ::execve(program.c_str(), argv.data(), envp.data());
  _exit(127);
}

// Reads every descriptor until it closes (or, for a terminal, reports EIO).
inline void Drain(std::vector<std::pair<int, std::string*>> fds) {
  while (!fds.empty()) {
    std::vector<pollfd> p;
    for (auto& [fd, out] : fds) p.push_back({fd, POLLIN, 0});
    if (::poll(p.data(), p.size(), 20000) <= 0) return;
    for (size_t i = p.size(); i-- > 0;) {
      if (p[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = ::read(fds[i].first, buf, sizeof buf);
      if (n > 0) {
        fds[i].second->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].first);
        fds.erase(fds.begin() + static_cast<long>(i));
      }
    }
  }
}

inline int Wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace detail

inline ProgramResult RunProgram(const std::string& program, const ProgramRun& run) {
  ProgramResult result;
  if (run.terminal) {
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) detail::Exec(program, run);
    detail::Drain({{master, &result.out}});
    result.code = detail::Wait(pid);
    return result;
  }
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return result;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    detail::Exec(program, run);
  }
  ::close(out[1]);
  ::close(err[1]);
  detail::Drain({{out[0], &result.out}, {err[0], &result.err}});
  result.code = detail::Wait(pid);
  return result;
}

}  // namespace dovrel::cli::testing
