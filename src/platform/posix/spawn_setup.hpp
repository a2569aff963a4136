// Spawn settings for helper programs (browser, clipboard tools): the child
// writes nowhere (its complaints would tear the screen), sits in its own
// process group so Ctrl+C in this terminal does not reach it, and starts with
// default signal handling whatever this process has blocked or ignored.
#pragma once

#include <spawn.h>

#include <optional>
#include <string>

namespace dovrel::platform::posix {

struct SpawnSetup {
  posix_spawn_file_actions_t files{};
  posix_spawnattr_t attr{};

  /// The child's standard input is `input`, or /dev/null when negative.
  explicit SpawnSetup(int input = -1);
  ~SpawnSetup();
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

/// The program `name` (a bare name) looked up in $PATH's absolute folders
/// only: an empty or relative entry would reach the current folder, and a
/// program lying in the project folder is not ours to start.
std::optional<std::string> FindOnPath(const std::string& name);

}  // namespace dovrel::platform::posix
