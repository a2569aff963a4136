#include "platform/browser.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/posix/spawn_setup.hpp"
#include "platform/posix/sys_error.hpp"

extern char** environ;

namespace dovrel::platform {

namespace {

// The program to start: the first word of $BROWSER (the rest of the variable
// is ignored, nothing is substituted), else the desktop's opener.
std::string Launcher() {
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

// The launcher's file: an absolute path as given, a bare name from $PATH's
// absolute folders (the clipboard's rule), never a path relative to the
// current folder, which may be a cloned project.
Result<std::string> LauncherPath(const std::string& program) {
  if (program.starts_with('/')) return program;
  if (program.find('/') == std::string::npos) {
    if (auto found = posix::FindOnPath(program)) return *found;
    return Fail(posix::SysError("start", program, ENOENT));
  }
  return Fail("start " + program + ": a relative path is not started");
}

}  // namespace

Result<> OpenBrowser(std::string_view url) {
  if (!IsWebURL(url)) return Fail("open browser: not a web address");
  std::string name = Launcher();
  auto program = LauncherPath(name);
  if (!program) return Fail(program.error());
  std::string target(url);
  char* argv[] = {name.data(), target.data(), nullptr};
  posix::SpawnSetup setup;
  pid_t pid = 0;
  if (int rc = posix_spawn(&pid, program->c_str(), &setup.files, &setup.attr, argv, environ); rc != 0) {
    return Fail(posix::SysError("start", *program, rc));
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
