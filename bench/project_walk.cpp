// Processor time of listing the project files behind the "@" palette in one
// flat folder of 1,000, 10,000 and 100,000 files (bench/palette_files.sh
// takes the same folders through the whole program and tmux), and in a
// tree of 3,000 files in 300 folders: the whole walk, the folder listing
// alone (the part the kernel's reading of the names bounds), the walk
// ahead of the first "@" that stamps each folder it reads, and the check on
// "@" that the walk ahead still holds (one look at each folder it read),
// which is what "@" costs when it does. Best of five, the folders in the
// page cache and left alone for longer than a stamp stays fresh.
// With DOVREL_BASELINE set to another build's program, that build's
// bench_project_walk (in bench/ beside it) times the same folders in the
// same run.
// Usage: [DOVREL_BASELINE=path/to/dovrel] bench_project_walk
//        bench_project_walk --time FOLDER...   (one "walk list" line per folder)
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "platform/files.hpp"
#include "repl/attachments.hpp"

namespace {

using namespace dovrel;
namespace fs = std::filesystem;

constexpr int kRounds = 5;
constexpr int kSizes[] = {1000, 10000, 100000};
constexpr int kTreeFolders = 300;  // of 10 files each, 30 below each of 10 at the top

// Best processor time of `f` over kRounds, in milliseconds.
template <class F>
double BestMs(F f) {
  double best = 1e9;
  for (int i = 0; i < kRounds; ++i) {
    const double start = bench::CpuSeconds();
    f();
    best = std::min(best, (bench::CpuSeconds() - start) * 1e3);
  }
  return best;
}

// A flat folder of `count` empty files, created in shuffled name order as
// bench/palette_files.sh makes them.
fs::path FlatFolder(const fs::path& root, int count) {
  const fs::path dir = root / fmt::format("flat{}", count);
  fs::create_directories(dir);
  std::vector<int> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  for (int i : order) std::ofstream(dir / fmt::format("file{:06}.txt", i));
  return dir;
}

// A project of kTreeFolders folders of 10 files, two levels deep.
fs::path Tree(const fs::path& root) {
  const fs::path dir = root / "tree";
  for (int i = 0; i < kTreeFolders; ++i) {
    const fs::path folder = dir / fmt::format("top{:02}", i / 30) / fmt::format("sub{:02}", i % 30);
    fs::create_directories(folder);
    for (int f = 0; f < 10; ++f) std::ofstream(folder / fmt::format("file{}.cpp", f));
  }
  return dir;
}

// "walk list" in milliseconds for `dir`.
std::string Time(const std::string& dir) {
  const double walk = BestMs([&] { (void)repl::WalkProject(dir); });
  const double list = BestMs([&] { (void)platform::ListFolder(dir); });
  return fmt::format("{:.2f} {:.2f}", walk, list);
}

// The walk ahead of `dir` and its check on "@".
struct Ahead {
  double walk_ms = 0;
  double check_ms = 0;
  std::size_t folders = 0;  // looked at by the check
  bool current = false;
};

Ahead TimeAhead(const std::string& dir) {
  Ahead out;
  out.walk_ms = BestMs([&] { (void)repl::WalkProjectAhead(dir); });
  const repl::WalkAhead walk = repl::WalkProjectAhead(dir);
  out.check_ms = BestMs([&] { out.current = repl::StillCurrent(walk); });
  out.folders = walk.folders.size();
  return out;
}

// The baseline's "walk list" lines for `dirs`, empty when there is none.
std::vector<std::string> BaselineTimes(const std::vector<std::string>& dirs) {
  const char* baseline = std::getenv("DOVREL_BASELINE");
  if (baseline == nullptr) return {};
  const fs::path program = fs::path(baseline).parent_path() / "bench" / "bench_project_walk";
  if (!fs::exists(program)) {
    fmt::print("  (no baseline: {} is missing)\n", program.string());
    return {};
  }
  std::string command = "'" + program.string() + "' --time";
  for (const std::string& dir : dirs) command += " '" + dir + "'";
  std::vector<std::string> lines;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char line[128];
    while (std::fgets(line, sizeof line, pipe) != nullptr) lines.emplace_back(line);
    ::pclose(pipe);
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--time") {
    for (int i = 2; i < argc; ++i) fmt::print("{}\n", Time(argv[i]));
    return 0;
  }
  const fs::path root = fs::temp_directory_path() / fmt::format("dovrel-walk-{}", ::getpid());
  std::vector<std::string> dirs;
  for (int count : kSizes) dirs.push_back(FlatFolder(root, count).string());
  dirs.push_back(Tree(root).string());
  // A walk ahead of a folder changed within a stamp's freshness is not used.
  std::this_thread::sleep_for(platform::kStampFresh + std::chrono::milliseconds(200));
  std::vector<std::string> mine;
  for (const std::string& dir : dirs) mine.push_back(Time(dir));
  const std::vector<std::string> base = BaselineTimes(dirs);
  fmt::print(
      "Listing the project files, processor ms, best of {} (walk = the whole listing, list = reading the "
      "top folder's names alone; ahead = the walk ahead of \"@\", stamping each folder; check = what \"@\" "
      "costs then: one look at each folder read):\n",
      kRounds);
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    double walk = 0, list = 0;
    std::sscanf(mine[i].c_str(), "%lf %lf", &walk, &list);
    const std::string what =
        i < std::size(kSizes) ? fmt::format("{:>6} files", kSizes[i]) : fmt::format("tree of {} folders", kTreeFolders);
    const Ahead ahead = TimeAhead(dirs[i]);
    fmt::print("  {:>18}: this walk {:6.2f} list {:6.2f} ahead {:6.2f} check {:5.3f} ({} folders{})", what, walk, list,
               ahead.walk_ms, ahead.check_ms, ahead.folders, ahead.current ? "" : ", NOT CURRENT");
    double base_walk = 0, base_list = 0;
    if (i < base.size() && std::sscanf(base[i].c_str(), "%lf %lf", &base_walk, &base_list) == 2) {
      fmt::print("   baseline walk {:6.2f}   \"@\" {:.0f}x faster", base_walk,
                 ahead.check_ms > 0 ? base_walk / ahead.check_ms : 0);
    }
    fmt::print("\n");
  }
  fs::remove_all(root);
  return 0;
}
