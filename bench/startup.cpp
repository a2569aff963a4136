// Start-up cost of the program: `dovrel version` (no configuration) and
// `dovrel config` (configuration, theme and styles) against a bare C++
// program that prints a version line (bench/baseline), measured in the same
// run. For each: wall time per start, the child's own processor time (user
// and system, which a busy machine disturbs less than wall time) and its
// peak resident memory. The summary gives the ratios to the bare program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.hpp"

namespace {

namespace fs = std::filesystem;
using dovrel::bench::Figures;

fs::path BenchDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// The dovrel binary of this build: $DOVREL_BIN, else next to or above bench/.
std::string DovrelPath() {
  if (const char* bin = std::getenv("DOVREL_BIN")) return bin;
  fs::path dir = BenchDir();
  for (const fs::path& candidate : {dir / "dovrel", dir.parent_path() / "dovrel"}) {
    if (fs::exists(candidate)) return candidate.string();
  }
  return "dovrel";
}

// A home folder of its own, so `config` reads a settled user file and never
// touches the real one; removed when the benchmark ends.
const std::string& BenchHome() {
  struct Folder {
    std::string path;
    Folder() : path((fs::temp_directory_path() / "dovrel-bench-XXXXXX").string()) {
      if (::mkdtemp(path.data()) == nullptr) std::abort();
    }
    ~Folder() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  };
  static const Folder home;
  return home.path;
}

struct Child {
  long max_rss_kb = 0;
  double cpu_seconds = 0;
  bool ok = false;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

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
    // wait4 gives this child's own figures, unlike the running maximum over
    // all children that getrusage(RUSAGE_CHILDREN) keeps.
    if (::wait4(pid, &status, 0, &usage) == pid) {
      child.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      child.max_rss_kb = usage.ru_maxrss;
      child.cpu_seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

void RunStarts(benchmark::State& state, const std::string& name, const std::vector<std::string>& argv) {
  long rss = 0;
  double cpu = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    Child c = Spawn(argv);
    if (!c.ok) {
      state.SkipWithError(("failed: " + argv[0]).c_str());
      return;
    }
    rss = std::max(rss, c.max_rss_kb);
    cpu += c.cpu_seconds;
  }
  const auto starts = static_cast<double>(state.iterations());
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / starts;
  state.counters["peak_rss_kb"] = static_cast<double>(rss);
  state.counters["child_cpu_ms"] = cpu / starts * 1e3;
  Figures()[name + "_wall"] = wall;
  Figures()[name + "_cpu"] = cpu / starts;
  Figures()[name + "_rss"] = static_cast<double>(rss);
}

void BM_StartBare(benchmark::State& state) { RunStarts(state, "bare", {(BenchDir() / "bare_version").string()}); }
void BM_StartVersion(benchmark::State& state) { RunStarts(state, "version", {DovrelPath(), "version"}); }
void BM_StartConfig(benchmark::State& state) { RunStarts(state, "config", {DovrelPath(), "config"}); }

BENCHMARK(BM_StartBare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartVersion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartConfig)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios(const dovrel::bench::FigureReporter&) {
  auto& f = Figures();
  if (f["bare_wall"] <= 0 || f["bare_cpu"] <= 0) return;
  fmt::print("\nAgainst a bare C++ program that prints a version line (same run):\n");
  fmt::print("  {:<8} {:>9} {:>7} {:>9} {:>7} {:>10}\n", "", "wall ms", "x bare", "cpu ms", "x bare", "peak MiB");
  for (const char* name : {"bare", "version", "config"}) {
    const std::string n = name;
    if (f[n + "_wall"] <= 0) continue;
    fmt::print("  {:<8} {:>9.2f} {:>7.2f} {:>9.2f} {:>7.2f} {:>10.1f}\n", n, f[n + "_wall"] * 1e3,
               f[n + "_wall"] / f["bare_wall"], f[n + "_cpu"] * 1e3, f[n + "_cpu"] / f["bare_cpu"],
               f[n + "_rss"] / 1024);
  }
  fmt::print("  goal for version: wall x bare <= 1.5, peak <= 6 MiB\n");
}

}  // namespace

int main(int argc, char** argv) { return dovrel::bench::RunWithSummary(argc, argv, PrintRatios); }
