#include "platform/editor.hpp"

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace dovrel::platform {

std::string DefaultEditor() { return "vi"; }

Result<> RunEditor(const std::vector<std::string>& words, const std::string& file) {
  if (words.empty()) return Fail("editor: empty command");
  std::vector<std::string> args = words;
  args.push_back(file);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The editor shares this terminal and its process group: its keys, ctrl+c
  // included, are its own while it runs.
  pid_t pid = 0;
  if (const int err = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ); err != 0) {
    return Fail(fmt::format("start {}: {}", words[0], std::strerror(err)));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Fail(fmt::format("wait for {}: {}", words[0], std::strerror(errno)));
  }
  if (WIFSIGNALED(status)) return Fail(fmt::format("{} ended by signal {}", words[0], WTERMSIG(status)));
  // A shell's 127: the program was not found after all.
  if (WEXITSTATUS(status) != 0) return Fail(fmt::format("{} exited with status {}", words[0], WEXITSTATUS(status)));
  return {};
}

}  // namespace dovrel::platform
