// Running a program with its output captured and a time limit: the one place that starts other
// programs, for AppleScript (which needs standard error too) and the command-line tools of the
// stars. Thread-safe: runs share no state.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zirta::platform {

struct ProcessOptions {
  // The folder the program starts in; empty: this process's own. A folder that cannot be entered
  // makes the launch fail.
  std::string workingFolder;
  // Variables as name and value, set over this process's environment: an inherited variable of
  // the same name is left out, and these follow the inherited ones in their order.
  std::vector<std::pair<std::string, std::string>> environment;
  // False: standard error goes to /dev/null, so what the program writes there takes no memory
  // and can never block it; `err` stays empty.
  bool captureStandardError = true;
  // False: a program stopped at its time-out is not waited on for output that something it
  // started still holds open; its group is killed as soon as the program has ended.
  bool awaitOutputAfterTimeout = true;
  // The most kept of each output; the rest is read and thrown away, so a program that prints
  // without end costs no memory and is never blocked on a full pipe.
  size_t outputLimit = size_t{16} << 20;
};

struct ProcessResult {
  bool started = false;   // false: the program could not be launched (missing, not executable)
  bool timedOut = false;  // stopped at its time-out; `status` then means nothing
  int status = -1;        // the exit status of a normal exit; -1 when it died of a signal
  // Something the program started still held an output open when reading stopped: `out` and
  // `err` hold only what arrived until then.
  bool outputHeldOpen = false;
  // An output passed options.outputLimit: `out` or `err` holds only its first part.
  bool outputCut = false;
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
//
// `options` change the folder, the environment, where standard error goes and whether a stopped
// program's output is awaited, as described on each field; the defaults change nothing above.
ProcessResult runProcess(const std::string& path, const std::vector<std::string>& args,
                         double timeout, const ProcessOptions& options = {});

// Starts the executable at `path` directly (no shell) with `args` in a session of its own, its
// standard streams on /dev/null, and returns at once: the program outlives this process. A thread
// of this process reaps it should it end first. False when it cannot be launched.
bool startDetached(const std::string& path, const std::vector<std::string>& args);

// The first executable `name` (a bare name) in the folders of this process's PATH, absolute
// folders only, or nothing.
std::optional<std::string> findOnPath(std::string_view name);

}  // namespace zirta::platform
