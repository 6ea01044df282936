// The user's own GitHub CI runs and Vercel deployments, read through the vendors' command-line
// tools the user has signed in with (gh, vercel). Each call runs the tool (up to 13 runs of 25
// seconds for GitHub) and never fails: every failure is an off beacon naming the tool's own check
// command. The parsers are apart from the runs so that any output can be read. Thread-safe.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "zirta/platform/command_runner.h"
#include "zirta/stars/beacon.h"

namespace zirta {

// Repositories pushed within this many days are active.
inline constexpr int maxDays = 14;

// The star "github" from `gh` at `tool` (absent: not installed): the repositories pushed within
// maxDays, each with its latest workflow run.
Beacon githubBeacon(const std::optional<std::string>& tool = platform::ghPath());
// The star "vercel" from `vercel` at `tool`: each project's latest deployment.
Beacon vercelBeacon(const std::optional<std::string>& tool = platform::vercelPath());

// The output of the run listing of one repository (its "full_name"), or nothing.
using RunListing = std::function<std::optional<std::string>(const std::string& fullName)>;

// githubBeacon over the repository listing `listing` (nothing: the tool failed), asking
// `runListing` for the active repositories only, in listing order, at moment `now`.
Beacon githubBeaconFrom(const std::optional<std::string>& listing, const RunListing& runListing,
                        double now);
// vercelBeacon over the project listing `output` (nothing: the tool failed) at moment `now`.
Beacon vercelBeaconFrom(const std::optional<std::string>& output, double now);

}  // namespace zirta
