// A benchmark reporter that prints the usual table and remembers each benchmark's time per
// iteration, so a benchmark program can print the ratio of two of them measured in one run.
// With repetitions, every repetition's time is kept and their median can be asked for.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace zirta::testing {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        double time = r.real_accumulated_time / static_cast<double>(r.iterations);
        times_[r.benchmark_name()] = time;
        samples_[r.run_name.function_name].push_back(time);
      }
    }
  }
  // Seconds per iteration of the named benchmark, or 0 when it did not run.
  double time(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0 : it->second;
  }
  // The median time per iteration over the repetitions of the benchmark registered as
  // `function`, or 0 when it did not run.
  double median(const std::string& function) const {
    auto it = samples_.find(function);
    if (it == samples_.end() || it->second.empty()) return 0;
    std::vector<double> sorted = it->second;
    std::sort(sorted.begin(), sorted.end());
    size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, std::vector<double>> samples_;
};

}  // namespace zirta::testing
