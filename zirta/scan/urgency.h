// Urgent waves: the fixed rules that say whether a debt cannot wait for the next tide, and why,
// and the immediate alert of each new wave. The rules are pure functions of their inputs and the
// moment given, safe on any thread; alertWaves reads and writes the preference store without a
// lock and is meant for the background agent alone.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/core/clock.h"
#include "zirta/core/debt.h"
#include "zirta/core/settings.h"
#include "zirta/platform/home.h"

namespace zirta {

// Words that make a message urgent, tried in this order on the lower-cased text.
inline constexpr std::array<std::string_view, 14> kUrgentWords = {
    "urgente",         "urgent",   "asap",       "emergenza",   "è importante",
    "importantissimo", "chiamami", "richiamami", "appena puoi", "appena leggi",
    "subito",          "aiuto",    "sos",        "help"};

// Keys of the preference store: the keys of the debts already alerted (or too old to alert when
// first seen), and the times at which waves were alerted.
inline constexpr const char* kAlertedWavesKey = "ondeAvvisate";
inline constexpr const char* kWaveLogKey = "ondeLog";
// How many of each are kept, the most recent.
inline constexpr size_t kAlertedWavesLimit = 300;
inline constexpr size_t kWaveLogLimit = 500;
// Only a wave whose message is younger than this many seconds is alerted.
inline constexpr double kFreshWaveSeconds = 21600;

// The reason why `debt` is urgent at `now`, or the empty text. The first rule that applies:
// an important person, repeated calls, an urgent word, a deadline today, repeated messages,
// Mail's own urgency mark.
std::string urgencyReason(const Debt& debt, const Settings& settings, double now);

// A copy of `debt` whose `urgent` is its urgency reason at `now`.
Debt markUrgent(Debt debt, const Settings& settings, double now);

// Alerts at once, through deliver(), the urgent debts among `debts` (a fresh scan's, in its
// order) that were not seen urgent before and whose message is younger than six hours: one
// notification naming the first three. Every urgent debt is remembered, alerted or not, so a wave
// too old when first seen is never alerted. Appends one entry per alerted wave to the wave log.
// `home` holds the preference store and Trelvo's socket.
void alertWaves(const std::vector<Debt>& debts, const Settings& settings,
                const std::filesystem::path& home = platform::home(), double now = nowSeconds());

}  // namespace zirta
