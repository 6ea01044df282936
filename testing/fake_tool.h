// A stand-in for an outside command-line tool (gh, vercel), for tests: a shell script in a folder
// of the test's own that records every call and answers each argument list as the test told it:
// prints canned output, fails, or outlasts any time limit. Argument lists it was not told about
// fail with status 1. Use on one thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zirta::testing {

class FakeTool {
 public:
  // Writes the script `name` into `folder` (created if needed).
  FakeTool(std::filesystem::path folder, const std::string& name);

  // The script's path, to run in place of the real tool.
  std::string path() const;

  // Every call so far, one entry per call: its arguments joined by "|".
  std::vector<std::string> calls() const;

  // From now on, a call with exactly `args` prints `output` and exits with status 0...
  void answer(const std::vector<std::string>& args, const std::string& output);
  // ... exits with status 1 without printing ...
  void fail(const std::vector<std::string>& args);
  // ... or prints nothing and sleeps `seconds`.
  void hang(const std::vector<std::string>& args, int seconds);

 private:
  void add(const std::vector<std::string>& args, const std::string& kind, const std::string& value);

  std::filesystem::path folder_;
  std::string name_;
  int answers_ = 0;
};

}  // namespace zirta::testing
