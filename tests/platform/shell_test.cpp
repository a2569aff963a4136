/*
 * Runs real shell commands through RunShell and checks the output pieces, the exit code and the
 * stopped flag. The first test lets commands end by themselves; the second cancels the context
 * from another thread and then looks for the background process that the shell had started.
 */
#include "platform/shell.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/context.hpp"

namespace dovrel::platform {
namespace {

struct RunCase {
  const char* command;
  std::string output;
  int code;
};

TEST(RunShell, OutputAndExitStatus) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  // The temporary folder may be a link, so the expected pwd output is its resolved path. Death by
  // a signal is reported as 128 plus its number: SIGTERM is 15, which gives 143.
  const std::vector<RunCase> cases = {
      {"echo out; echo err >&2", "out\nerr\n", 0},
      {"exit 3", "", 3},
      {"pwd", std::filesystem::canonical(folder).string() + "\n", 0},
      {"read line; echo \"got [$line]\"", "got []\n", 0},  // standard input is the null device
      {"kill -TERM $$", "", 128 + SIGTERM},
  };
  for (const RunCase& c : cases) {
    std::string output;
    auto run = RunShell(Context::Background(), c.command, folder, [&](std::string_view piece) { output += piece; });
    ASSERT_TRUE(run) << run.error().Message();
    EXPECT_EQ(output, c.output) << c.command;
    EXPECT_EQ(run->code, c.code) << c.command;
    EXPECT_FALSE(run->stopped);
  }
}

TEST(RunShell, AnEndedContextStopsTheWholeGroup) {
  const std::string pid_file = std::filesystem::temp_directory_path() / "dovrel-shell-test.pid";
  CancelScope scope(Context::Background());
  // The delay gives the shell time to write the pid and print "started" before the stop.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    scope.Cancel();
  });
  std::string output;
  // A child of the shell's that writes its pid, then both wait.
  auto run = RunShell(scope.Context(), "sleep 30 & echo $! > " + pid_file + "; echo started; wait", "/",
                      [&](std::string_view piece) { output += piece; });
  // Joined before the first ASSERT: returning early with a joinable thread would end the whole
  // test program.
  stopper.join();
  ASSERT_TRUE(run) << run.error().Message();
  EXPECT_TRUE(run->stopped);
  EXPECT_EQ(output, "started\n");
  pid_t child = 0;
  std::ifstream(pid_file) >> child;
  ASSERT_GT(child, 0);
  // The background sleep went with its group (reaped by init, so give it a moment).
  bool gone = false;
  for (int i = 0; i < 40 && !gone; ++i) {
    // Signal 0 only asks whether the process exists. At 40 tries of 50 ms the wait lasts about two
    // seconds at most.
    gone = ::kill(child, 0) != 0;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(gone) << "pid " << child << " outlived the stop";
  std::filesystem::remove(pid_file);
}

}  // namespace
}  // namespace dovrel::platform
