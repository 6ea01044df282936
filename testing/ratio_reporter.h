// A benchmark reporter that prints the usual table and remembers each benchmark's time per
// iteration, so a benchmark program can print the ratio of two of them measured in one run.
#pragma once

#include <map>
#include <string>

#include <benchmark/benchmark.h>

namespace zirta::testing {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        times_[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
      }
    }
  }
  // Seconds per iteration of the named benchmark, or 0 when it did not run.
  double time(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace zirta::testing
