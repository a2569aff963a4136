// What the benchmarks here share: the processor time of this process, the
// figures each run leaves for the summary a benchmark prints after its
// table, and the main that runs the benchmarks and then that summary.
#pragma once

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dovrel::bench {

// Processor time of this process in seconds: the machine running benchmarks
// is shared, and wall time would count the other processes' turns.
inline double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Figures a benchmark leaves for its summary beyond per-iteration times
// (allocations, frame counts, totals of a one-off run).
inline std::map<std::string, double>& Figures() {
  static std::map<std::string, double> figures;
  return figures;
}

// Prints the usual table and keeps, by run name, each run's processor time
// per iteration (in the benchmark's unit) and its counters. Processor time,
// because wall time swings with the shared machine's load. With
// --benchmark_repetitions the median stands for the benchmark.
class FigureReporter : public benchmark::ConsoleReporter {
 public:
  struct Figure {
    double cpu = 0;
    std::map<std::string, double> counters;
  };

  explicit FigureReporter(OutputOptions options) : ConsoleReporter(options) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.aggregate_name.empty() && run.aggregate_name != "median") continue;
      Figure figure;
      figure.cpu = run.GetAdjustedCPUTime();
      for (const auto& [name, counter] : run.counters) figure.counters[name] = counter.value;
      runs_[run.run_name.str()] = std::move(figure);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  const std::map<std::string, Figure>& Runs() const { return runs_; }

  // Processor time of run `name`; 0 when it did not run (filtered out).
  double Cpu(const std::string& name) const {
    const auto it = runs_.find(name);
    return it == runs_.end() ? 0 : it->second.cpu;
  }

  std::optional<double> Counter(const std::string& name, const std::string& counter) const {
    const auto run = runs_.find(name);
    if (run == runs_.end()) return std::nullopt;
    const auto it = run->second.counters.find(counter);
    if (it == run->second.counters.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, Figure> runs_;
};

using Summary = std::function<void(const FigureReporter&)>;

// The whole main of a benchmark program: runs the benchmarks the command
// line picks, printing their table, then prints `summary` of their figures.
inline int RunWithSummary(int argc, char** argv, const Summary& summary,
                          benchmark::ConsoleReporter::OutputOptions options = benchmark::ConsoleReporter::OO_Defaults) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FigureReporter reporter(options);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  summary(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace dovrel::bench
