// Replacing the installed application by a newer copy, and restarting it. A local-channel copy
// installed in ~/Applications replaces itself with a newer build from the build folder when that
// build is signed by the same team; the remote updater puts a downloaded release in place with
// the same swap. Functions take the running copy and the home folder as values; they take no
// lock (the window and the agent may both try, and the swap lets only whole copies in place).
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/update/bundle.h"

namespace zirta {

// A new random UUID in its standard text form (lower-case hex, 8-4-4-4-12).
std::string newUUID();

// Runs the executable at `path` with `args` (a list, never a shell), its output discarded, for at
// most `limit` seconds. True when it exits with status 0.
bool runTool(const std::string& path, const std::vector<std::string>& args, double limit = 300);

// Puts a copy of the bundle at `source` at appTarget(copy, home):
//   1. copies it into ".OrleaUpdate-{UUID}" beside the target (same file system), a folder it
//      holds locked until it is done, keeping the files' modes;
//   2. checks that the copy is signed by the running copy's team (`team`, when the caller has
//      just read it: a bundle of some hundred megabytes takes a while to check): a source that
//      changed after the caller checked it never goes in;
//   3. exchanges it with the target in one step (or moves it there when there is none), and
//      keeps the old copy beside it as ".Orlea Zirta.app.precedente-{UUID}" until no process
//      runs from it (removeOldCopies).
// Nothing on success; else the description of the error, and the target is untouched.
std::optional<std::string> swapInstalled(const std::filesystem::path& source,
                                         const RunningCopy& copy, const std::filesystem::path& home,
                                         const std::optional<std::string>& team = std::nullopt);

// Removes the old copies kept in `folder` by earlier swaps that no running process executes.
void removeOldCopies(const std::filesystem::path& folder);

// The working folders of release installations, in the temporary folder, begin with this.
inline constexpr std::string_view kReleaseWorkingPrefix = "OrleaDMG-";

// Removes what killed updates left: staging folders and unused old copies beside the target of
// `copy`, and free working folders of release installations. The agent does it at its start.
void removeUpdateLeftovers(const RunningCopy& copy, const std::filesystem::path& home);

// Removes the staging folders in `folder` (".OrleaUpdate-*", or the names beginning with
// `prefix`) that no swap holds locked and no process runs from: what killed updates left.
void removeStaleStaging(const std::filesystem::path& folder);
void removeStaleStaging(const std::filesystem::path& folder, std::string_view prefix);

// Installs a newer signed local build over the installed copy when `copy` is that installed
// local-channel copy, printing what happened to `out`. True when it installed one.
bool localUpdateIfNewer(const RunningCopy& copy, const std::filesystem::path& home,
                        std::ostream& out);

// Restarts a window application that runs while the agent has just installed a new copy: asks it
// to quit, waits 1.5 seconds, then starts the installed copy's executable with
// "--gapplication-replace" (a window that still holds its bus name hands it over instead of
// keeping the new one from starting). False, doing nothing, when no window runs.
bool relaunchOpenScene(const std::filesystem::path& home);

// Starts the copy at appTarget(copy, home) anew with "--gapplication-replace"; the caller (the
// window application) then quits. False when it cannot be started.
bool relaunchSelf(const RunningCopy& copy, const std::filesystem::path& home);

}  // namespace zirta
