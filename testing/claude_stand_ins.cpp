#include "testing/claude_stand_ins.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "zirta/platform/files.h"
#include "zirta/projects/ask_claude.h"

namespace zirta::testing {

namespace fs = std::filesystem;

namespace {

void writeExecutable(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, so the file is written and closed before its permissions change.
  std::ofstream(path, std::ios::binary) << text;
  // Adds owner read, write and execute to whatever bits the file already has.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace

ClaudeStandIns::ClaudeStandIns(const fs::path& home, const fs::path& folder)
    : folder_(folder), claude_(home / ".local/bin/claude") {
  fs::create_directories(folder_ / "record");
  writeExecutable(terminalFolder() / "x-terminal-emulator",
                  "#!/bin/sh\n"
                  "while [ \"$#\" -gt 0 ] && [ \"$1\" != \"-e\" ]; do shift; done\n"
                  "[ \"$#\" -gt 0 ] || exit 2\n"
                  "shift\n"
                  "exec \"$@\"\n");
  // The working folder is written last, under its final name only once complete.
  writeExecutable(claude_,
                  "#!/bin/sh\n"
                  "r=" +
                      shellQuoted((folder_ / "record").string()) +
                      "\n"
                      "n=0\n"
                      "for a in \"$@\"; do n=$((n+1)); printf '%s' \"$a\" > \"$r/arg-$n\"; done\n"
                      "printf '%s' \"$n\" > \"$r/count\"\n"
                      "pwd > \"$r/folder.part\"\n"
                      "mv \"$r/folder.part\" \"$r/folder\"\n");
}

std::optional<ClaudeRun> ClaudeStandIns::awaitClaude(double limitSeconds) const {
  const fs::path record = folder_ / "record";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
  // "folder" appears only through the script's final mv, so once it exists, "count" and every
  // arg-N are already written.
  while (!fs::exists(record / "folder")) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ClaudeRun run;
  run.folder = platform::readFile(record / "folder").value_or("");
  // pwd ends its output with a newline, which is dropped here.
  if (!run.folder.empty() && run.folder.back() == '\n') run.folder.pop_back();
  // A missing "count" gives atoi("") = 0, so the run has no arguments.
  int count = std::atoi(platform::readFile(record / "count").value_or("").c_str());
  for (int n = 1; n <= count; ++n)
    run.args.push_back(platform::readFile(record / ("arg-" + std::to_string(n))).value_or(""));
  return run;
}

}  // namespace zirta::testing
