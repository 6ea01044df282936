#include "testing/claude_stand_ins.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace zirta::testing {

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void writeExecutable(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  if (const char* was = std::getenv(name_.c_str())) previous_ = was;
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedVariable::~ScopedVariable() {
  if (previous_) {
    setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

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
                      quoted((folder_ / "record").string()) +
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
  while (!fs::exists(record / "folder")) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ClaudeRun run;
  run.folder = contents(record / "folder");
  if (!run.folder.empty() && run.folder.back() == '\n') run.folder.pop_back();
  int count = std::atoi(contents(record / "count").c_str());
  for (int n = 1; n <= count; ++n)
    run.args.push_back(contents(record / ("arg-" + std::to_string(n))));
  return run;
}

}  // namespace zirta::testing
