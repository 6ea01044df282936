// Running a program with both of its output streams captured and a time limit, for callers that
// need standard error as well as standard output (AppleScript's error texts). Thread-safe: runs
// share no state.
#pragma once

#include <string>
#include <vector>

namespace zirta::platform {

struct ProcessResult {
  bool started = false;   // false: the program could not be launched (missing, not executable)
  bool timedOut = false;  // stopped at its time-out; `status` then means nothing
  int status = -1;        // the exit status of a normal exit; -1 when it died of a signal
  std::string out;
  std::string err;
};

// Starts the executable at `path` directly (no shell) with `args`, each passed unchanged, with
// this process's environment and standard input reading nothing. Standard output and standard
// error are read on their own pipes while it runs; the end is checked every 0.1 seconds.
//
// The program leads a process group of its own. When it still runs after `timeout` seconds the
// group is asked to terminate (SIGTERM), watched every 0.05 seconds for up to 2 seconds, then
// killed (SIGKILL). Whether it ended or was stopped, output still held open by something it
// started is awaited for at most 2 seconds more, after which that group is killed too; the
// result then holds what arrived until then.
ProcessResult runProcess(const std::string& path, const std::vector<std::string>& args,
                         double timeout);

}  // namespace zirta::platform
