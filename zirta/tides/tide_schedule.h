// The two daily tides: when each is due, the marks that keep it from being sent twice a day, and
// the minute-of-day text. A tide stays due from its minute for three hours (never past local
// midnight) until it is marked sent for that local date. Times are seconds since 1970, read in
// the process's local time zone. Thread-safe; the marks live in the preference store.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zirta/core/settings.h"
#include "zirta/platform/preferences.h"

namespace zirta {

inline constexpr const char* kMorningTide = "mattino";
inline constexpr const char* kEveningTide = "sera";

struct Tide {
  std::string name;
  int minute = 0;  // after local midnight

  bool operator==(const Tide&) const = default;
};

// The enabled tides: the morning one when on, then the evening one when on.
std::vector<Tide> tides(const Settings& settings);

// The first enabled tide whose window holds `now` and that is not marked sent on the local date
// of `now`; nothing otherwise.
std::optional<std::string> dueTide(
    const Settings& settings, double now,
    const platform::Preferences& store = platform::Preferences::standard());

// Marks the tide `name` as sent on the local date of `now` ("lastTide-{name}"). False when the
// store cannot be written.
[[nodiscard]] bool markTideSent(
    const std::string& name, double now,
    const platform::Preferences& store = platform::Preferences::standard());

// True when an enabled tide comes within the next 30 minutes of the same local day.
bool tideSoon(const Settings& settings, double now);

}  // namespace zirta
