// The immediate alert of each new urgent wave, between the tides. Reads and writes the preference
// store without a lock: meant for the background agent alone.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "zirta/core/clock.h"
#include "zirta/core/debt.h"
#include "zirta/core/settings.h"
#include "zirta/platform/home.h"

namespace zirta {

// Keys of the preference store: the keys of the debts already alerted (or too old to alert when
// first seen), and the times at which waves were alerted.
inline constexpr const char* kAlertedWavesKey = "ondeAvvisate";
inline constexpr const char* kWaveLogKey = "ondeLog";
// How many of each are kept, the most recent.
inline constexpr size_t kAlertedWavesLimit = 300;
inline constexpr size_t kWaveLogLimit = 500;
// Only a wave whose message is younger than this many seconds is alerted.
inline constexpr double kFreshWaveSeconds = 21600;

// Alerts at once, through deliver(), the urgent debts among `debts` (a fresh scan's, in its
// order) that were not seen urgent before and whose message is younger than six hours: one
// notification naming the first three. Every urgent debt is remembered, alerted or not, so a wave
// too old when first seen is never alerted. Appends one entry per alerted wave to the wave log.
// Both are stored before the alert goes out; false, with nothing alerted, when the store cannot
// be written. `home` holds the preference store and Trelvo's socket.
[[nodiscard]] bool alertWaves(const std::vector<Debt>& debts, const Settings& settings,
                              const std::filesystem::path& home = platform::home(),
                              double now = nowSeconds());

}  // namespace zirta
