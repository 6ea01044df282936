// What the silence was worth over the last seven days: the incoming messages counted straight in
// the message databases, those that fell inside a recorded silence interval, the waves that broke
// through and the minutes of attention given back. Computed afresh at each call; thread-safe
// (each call opens its own read-only connections).
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>

#include "zirta/core/clock.h"
#include "zirta/core/settings.h"
#include "zirta/platform/home.h"
#include "zirta/silence/shortcuts.h"

namespace zirta {

struct Week {
  int64_t arrived = 0;        // incoming messages of the last seven days
  int64_t duringSilence = 0;  // of those, the ones inside a silence interval
  int64_t waves = 0;          // waves alerted in the last seven days
  int64_t minutes = 0;        // max(duringSilence − waves, 0) × minutesPer

  bool operator==(const Week&) const = default;
};

// The week before `now` for the sources enabled in `settings`, reading the databases, the silence
// intervals and the wave log under `home`. Databases that cannot be read count no messages.
Week weekStats(const Settings& settings, const std::filesystem::path& home = platform::home(),
               double now = nowSeconds());

// The week report: "arrivati …, nel silenzio …, onde …, minuti restituiti …", then the state of
// Do Not Disturb, of the shortcuts (of the desktop found, when the desktop switches the silence)
// and of the on-device model, for the stored settings under `home`. Gives the exit status, always
// 0.
int weekCommand(std::ostream& out, const std::filesystem::path& home = platform::home(),
                SilenceSwitch switcher = kSilenceSwitch);

}  // namespace zirta
