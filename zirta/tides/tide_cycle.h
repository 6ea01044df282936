// The background agent's run (`--orlea`) up to its tide decision, and the notification step that
// ends a run when a tide is due or when the user asks for the summary now (`--notifica`). Runs on
// the one thread of a command-line process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "zirta/core/debt.h"
#include "zirta/core/settings.h"
#include "zirta/platform/home.h"

namespace zirta {

// The slow part's work on the stars (compute them, store them for the scene, alert those that
// newly broke). The stars stand above the tides, so the command line hands it in.
using StarsWork = std::function<void(const Settings&)>;

// The steps of the background cycle that belong to the floors above: the caller hands them in.
// A step left empty is skipped.
struct CycleSteps {
  // After the cycle's scan, before its waves are announced: refresh the scene's cache file.
  std::function<void(const Scan& scan)> sceneCache;
  // In the slow part, after "giroLento" is stored and before the model reads.
  StarsWork stars;
};

// Runs the background cycle and decides the tide: the name of the tide this run delivers, or
// nothing when no tide is due (the process then ends with status 0). When the preference store
// cannot be written, prints "Avviso: " and the unwritable store, alerts nothing and gives nothing.
std::optional<std::string> runBackgroundCycle(const Settings& settings,
                                              const CycleSteps& steps = {});

// Delivers the summary of `scan` (the tide's, or the one asked for now when `tide` is empty) and
// prints where it went. A tide is marked sent first, and goes out only when the mark was stored
// (otherwise "Avviso: " and the unwritable store are printed); then Mail is closed if we opened
// it. A refused desktop notification is recorded in scan.problems.
void notificationStep(Scan& scan, const Settings& settings, const std::string& tide);

// The week's line of the Sunday-evening tide, for a week with `duringSilence` messages arrived
// in silence and `minutes` given back; nothing when none arrived in silence.
std::optional<std::string> weekLineText(int64_t duringSilence, int64_t minutes);

// The week's line for the tide `tide` at `now`: only the evening tide of a Sunday has one.
std::optional<std::string> weekLine(const Settings& settings, const std::string& tide, double now);

// The sending part of the notification step: the summary of scan.debts with `weekLine` appended,
// or the week line alone under "La spiaggia è pulita", or nothing. Prints "Avviso: {where}" to
// `out` when a summary went out. `home` holds Trelvo's socket.
void deliverSummary(Scan& scan, const Settings& settings,
                    const std::optional<std::string>& weekLine, std::ostream& out,
                    const std::filesystem::path& home = platform::home());

}  // namespace zirta
