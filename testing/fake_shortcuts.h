// A stand-in for the macOS `shortcuts` tool, for tests: a shell script in a folder of the test's
// own that records every call and lists, signs and runs as the test tells it. Use on one thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zirta::testing {

class FakeShortcuts {
 public:
  // Writes the script into `folder` (created if needed). By default "list" prints nothing,
  // "sign" copies the input file to the output file, and "run" succeeds silently.
  explicit FakeShortcuts(std::filesystem::path folder);

  // The script's path, to run in place of the real tool.
  std::string path() const;

  // Every call so far, one entry per call: its arguments joined by "|".
  std::vector<std::string> calls() const;
  // The calls whose first argument is `command`.
  std::vector<std::string> calls(const std::string& command) const;

  // What "list" prints.
  void setList(const std::string& output) const;
  // Makes "run" (or "sign") exit with status 1 from now on, or succeed again.
  void failRuns(bool fail) const;
  void failSigning(bool fail) const;

 private:
  void flag(const std::string& name, bool on) const;

  std::filesystem::path folder_;
};

}  // namespace zirta::testing
