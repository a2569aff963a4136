// Start-up cost of the program: `dovrel version` (no configuration) and
// `dovrel config` (configuration, theme and styles) against /bin/true, the
// cheapest process the system can start, measured in the same run. Reports
// each as a multiple of /bin/true and the child's peak resident memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The dovrel binary of this build: $DOVREL_BIN, else next to or above bench/.
std::string DovrelPath() {
  if (const char* bin = std::getenv("DOVREL_BIN")) return bin;
  fs::path dir = fs::read_symlink("/proc/self/exe").parent_path();
  for (const fs::path& candidate : {dir / "dovrel", dir.parent_path() / "dovrel"}) {
    if (fs::exists(candidate)) return candidate.string();
  }
  return "dovrel";
}

// A home folder of its own, so `config` reads a settled user file and never
// touches the real one.
const std::string& BenchHome() {
  static const std::string home = [] {
    std::string pattern = (fs::temp_directory_path() / "dovrel-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return home;
}

struct Child {
  long max_rss_kb = 0;
  bool ok = false;
};

Child Spawn(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::string home = "HOME=" + BenchHome();
  std::string path = std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  char* env[] = {home.data(), path.data(), nullptr};
  pid_t pid = 0;
  Child child;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env) == 0) {
    int status = 0;
    rusage usage{};
    // wait4 gives this child's own peak, unlike the running maximum over
    // all children that getrusage(RUSAGE_CHILDREN) keeps.
    if (::wait4(pid, &status, 0, &usage) == pid) {
      child.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      child.max_rss_kb = usage.ru_maxrss;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

double g_true_seconds = 0;  // per start of /bin/true, set by the first benchmark

void RunStarts(benchmark::State& state, const std::vector<std::string>& argv, bool baseline) {
  long rss = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    Child c = Spawn(argv);
    if (!c.ok) {
      state.SkipWithError(("failed: " + argv[0]).c_str());
      return;
    }
    rss = std::max(rss, c.max_rss_kb);
  }
  double per_start =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  if (baseline) g_true_seconds = per_start;
  state.counters["peak_rss_kb"] = static_cast<double>(rss);
  if (g_true_seconds > 0) state.counters["x_true"] = per_start / g_true_seconds;
}

void BM_StartTrue(benchmark::State& state) { RunStarts(state, {"/bin/true"}, true); }
void BM_StartVersion(benchmark::State& state) { RunStarts(state, {DovrelPath(), "version"}, false); }
void BM_StartConfig(benchmark::State& state) { RunStarts(state, {DovrelPath(), "config"}, false); }

// Registration order is run order: the baseline first.
BENCHMARK(BM_StartTrue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartVersion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartConfig)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
