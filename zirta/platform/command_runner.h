// Running outside command-line tools (gh, vercel, claude, shortcuts) and reading what they
// print, and locating them. Every function is thread-safe; concurrent runs share no state.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zirta::platform {

// The PATH every tool sees, whatever this process inherited.
inline constexpr const char* kToolPath = "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin";

// Starts the executable at `path` directly (no shell) with `args`, each passed unchanged, in the
// system's temporary folder, with this process's environment plus kToolPath as PATH and
// NO_COLOR=1; standard input reads nothing and standard error is discarded. Gives the complete
// standard output when the tool exits with status 0 within `timeout` seconds, otherwise nothing:
// missing or non-executable path, failed launch, non-zero exit, time-out and an output over
// 16 MB (kept no further, the rest read and discarded) look alike.
//
// The tool runs in a process group of its own. At the deadline the group gets SIGTERM, and
// SIGKILL 2 seconds later if the tool is still running; the call returns at the latest about
// `timeout` + 4 seconds after the launch. When the tool exits but something it started keeps
// its output open for more than 2 seconds, the output counts as empty and that group is killed.
std::optional<std::string> run(const std::string& path, const std::vector<std::string>& args,
                               double timeout = 25);

// The first path of `paths` that names an executable regular file, or nothing.
std::optional<std::string> firstExisting(const std::vector<std::string>& paths);

// The GitHub and Vercel command-line tools, looked up once per process on first use.
const std::optional<std::string>& ghPath();
const std::optional<std::string>& vercelPath();

}  // namespace zirta::platform
