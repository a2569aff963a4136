/*
 * Prepares what posix_spawn needs for a helper program and finds that program on the path.
 * SpawnSetup fills the file actions and attributes in its constructor and frees them in its
 * destructor, so it must outlive the spawn call that uses them.
 */
#include "platform/posix/spawn_setup.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <initializer_list>

#include "platform/terminal_info.hpp"

namespace dovrel::platform::posix {

SpawnSetup::SpawnSetup(int input) {
  posix_spawn_file_actions_init(&files);
  if (input >= 0) {
    posix_spawn_file_actions_adddup2(&files, input, 0);
  } else {
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  // File actions run in the order added, so descriptor 1 is already the null device when 2 is
  // copied from it.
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
  // Without its flag, each attribute set above would be ignored.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
}

SpawnSetup::~SpawnSetup() {
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
}

std::optional<std::string> FindOnPath(const std::string& name) {
  const std::string path = GetEnv("PATH").value_or("");
  size_t start = 0;
  // With "/bin:bin" the first round tries /bin, the second skips the relative "bin", and start
  // becomes 9, past the size of 8.
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    if (!dir.empty() && dir.front() == '/') {
      std::string candidate = dir + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace dovrel::platform::posix
