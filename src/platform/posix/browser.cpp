#include "platform/browser.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/posix/sys_error.hpp"

extern char** environ;

namespace dovrel::platform {

namespace {

// The program to start: the first word of $BROWSER (the rest of the variable
// is ignored, nothing is substituted), else the desktop's opener.
std::string launcher() {
  if (const char* browser = std::getenv("BROWSER"); browser != nullptr) {
    std::string_view text(browser);
    const auto start = text.find_first_not_of(" \t");
    if (start != std::string_view::npos) {
      text.remove_prefix(start);
      return std::string(text.substr(0, text.find_first_of(" \t")));
    }
  }
#ifdef __APPLE__
  return "open";
#else
  return "xdg-open";
#endif
}

// Owns the spawn settings: the child reads nothing, writes nowhere (its
// complaints would tear the sign-in screen), sits in its own process group
// so Ctrl+C in this terminal does not reach the browser, and starts with
// default signal handling whatever this process has blocked or ignored.
struct SpawnSetup {
  posix_spawn_file_actions_t files{};
  posix_spawnattr_t attr{};

  SpawnSetup() {
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                        POSIX_SPAWN_SETPGROUP);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

Result<> OpenBrowser(std::string_view url) {
  if (!IsWebURL(url)) return Fail("open browser: not a web address");
  std::string program = launcher();
  std::string target(url);
  char* argv[] = {program.data(), target.data(), nullptr};
  SpawnSetup setup;
  pid_t pid = 0;
  if (int rc = posix_spawnp(&pid, program.c_str(), &setup.files, &setup.attr, argv, environ); rc != 0) {
    return Fail(posix::SysError("start", program, rc));
  }
  // Not waited for here; a small reaper collects the launcher when it ends.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace dovrel::platform
