// The notification step that ends a background run when a tide is due, or a run where the user
// asks for the summary now (`--notifica`), with the week's line of the Sunday-evening tide. Runs
// on the one thread of a command-line process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "zirta/core/debt.h"
#include "zirta/core/settings.h"
#include "zirta/platform/home.h"
#include "zirta/platform/preferences.h"

namespace zirta {

// Says in the agent's log that the preference store cannot be written ("Avviso: " and the
// store's path). The run then alerts nothing more: every alert is remembered in the store before
// it goes out, so without the store it would go out again at every run.
void sayStoreUnwritable(const platform::Preferences& store);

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
