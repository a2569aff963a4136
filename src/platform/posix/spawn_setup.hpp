// Spawn settings for helper programs (browser, clipboard tools): the child
// writes nowhere (its complaints would tear the screen), sits in its own
// process group so Ctrl+C in this terminal does not reach it, and starts with
// default signal handling whatever this process has blocked or ignored.
#pragma once

#include <spawn.h>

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

}  // namespace dovrel::platform::posix
