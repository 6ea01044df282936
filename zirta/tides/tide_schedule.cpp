#include "zirta/tides/tide_schedule.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "zirta/core/time_forms.h"
#include "zirta/platform/preferences.h"

namespace zirta {

namespace {

// A tide missed while the computer slept is still sent this many minutes after its time.
constexpr int kCatchUpMinutes = 180;
// How long before a tide it counts as coming soon.
constexpr int kLeadMinutes = 30;

struct LocalMoment {
  int minute = 0;   // after local midnight
  std::string day;  // "YYYY-MM-DD"
};

LocalMoment localMoment(double now) {
  const std::tm parts = localTime(now).value_or(std::tm{});
  char day[40];
  std::snprintf(day, sizeof day, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday);
  return {parts.tm_hour * 60 + parts.tm_min, day};
}

std::string markKey(const std::string& name) { return "lastTide-" + name; }

}  // namespace

std::vector<Tide> tides(const Settings& settings) {
  std::vector<Tide> list;
  if (settings.morningOn) list.push_back({kMorningTide, settings.morning});
  if (settings.eveningOn) list.push_back({kEveningTide, settings.evening});
  return list;
}

std::optional<std::string> dueTide(const Settings& settings, double now,
                                   const platform::Preferences& store) {
  LocalMoment moment = localMoment(now);
  for (const Tide& tide : tides(settings)) {
    // Wide arithmetic: a stored time is any integer.
    const int64_t start = tide.minute;
    if (moment.minute < start || moment.minute >= start + kCatchUpMinutes) continue;
    auto mark = store.get(markKey(tide.name));
    if (!mark || !mark->is_string() || *mark != moment.day + "-" + tide.name) return tide.name;
  }
  return std::nullopt;
}

bool markTideSent(const std::string& name, double now, const platform::Preferences& store) {
  return store.set(markKey(name), localMoment(now).day + "-" + name);
}

bool tideSoon(const Settings& settings, double now) {
  int minute = localMoment(now).minute;
  for (const Tide& tide : tides(settings)) {
    const int64_t start = tide.minute;
    if (start - kLeadMinutes <= minute && minute < start) return true;
  }
  return false;
}

}  // namespace zirta
