// Measuring a program run for the whole-program benchmarks: its wall time and peak memory.
#pragma once

#include <string>
#include <vector>

namespace zirta::testing {

struct Measure {
  double seconds;
  long peakKB;
};

// Runs `args` (the program first, found on PATH) with HOME set to `home`, standard output
// discarded and standard input from `input` when it is not empty, and waits for it. A child's
// peak memory counts the memory of the process that started it, so the caller must stay small.
// Exits the process when the program cannot be started.
Measure runOnce(const std::vector<std::string>& args, const std::string& home,
                const std::string& input = "");

// The middle value (the upper one of the two for an even count); `values` must not be empty.
double median(std::vector<double> values);

}  // namespace zirta::testing
