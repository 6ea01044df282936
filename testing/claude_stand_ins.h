// Stand-ins for what asking Claude starts, for tests: a terminal (`x-terminal-emulator` in a
// folder of the test's own, to put first on PATH) that runs the program after "-e" as Debian's
// terminals do, and a Claude Code in the home's ".local/bin" that records the folder it started
// in and its arguments. Use on one thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zirta::testing {

// What the stand-in Claude Code saw.
struct ClaudeRun {
  std::string folder;             // its working folder
  std::vector<std::string> args;  // its arguments
};

class ClaudeStandIns {
 public:
  // Writes the terminal into `folder`/terminal and Claude Code into `home`/.local/bin/claude,
  // recording into `folder`/record.
  ClaudeStandIns(const std::filesystem::path& home, const std::filesystem::path& folder);

  // The folder holding x-terminal-emulator.
  std::filesystem::path terminalFolder() const { return folder_ / "terminal"; }
  // The stand-in Claude Code.
  std::filesystem::path claude() const { return claude_; }

  // What Claude Code saw, once it has run; nothing when it has not within `limitSeconds`.
  std::optional<ClaudeRun> awaitClaude(double limitSeconds = 30) const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path claude_;
};

}  // namespace zirta::testing
