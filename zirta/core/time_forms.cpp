/*
 * Turns hours and moments into the Italian waiting texts, reads internet date-times into seconds
 * since 1970, writes minutes of the day and formats local calendar fields. Each path that takes a
 * double first clamps it to the span of moments from clock.h, with not a number handled apart, so
 * infinities and huge values never reach an integer conversion.
 */
#include "zirta/core/time_forms.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "zirta/core/clock.h"

namespace zirta {

namespace {

// Waits beyond the span of moments are shown at its ends; not a number as no wait at all.
double clampedHours(double hours) {
  constexpr double kLongestWait = (kLatestMoment - kEarliestMoment) / 3600;
  // std::clamp returns NaN unchanged, hence the explicit check.
  return std::isnan(hours) ? 0 : std::clamp(hours, -kLongestWait, kLongestWait);
}

// Whole hours, then yesterday, then days.
std::string hoursAge(double hours) {
  hours = clampedHours(hours);
  // trunc goes toward zero, so -2.5 gives "-2 h", and any negative wait stays in this branch.
  if (hours < 24) return std::to_string(static_cast<int64_t>(std::trunc(hours))) + " h";
  int64_t days = static_cast<int64_t>(std::trunc(hours / 24));
  if (days == 1) return "da ieri";
  return "da " + std::to_string(days) + " giorni";
}

}  // namespace

std::string age(double hours) { return hoursAge(clampedHours(hours)); }

std::string ago(std::optional<double> moment, double now) {
  if (!moment) return "";
  // Seconds become hours: a moment 36 hours back gives "da ieri".
  return hoursAge((now - *moment) / 3600.0);
}

std::string ago(std::optional<double> moment) { return ago(moment, nowSeconds()); }

namespace {

// Reads exactly `width` decimal digits at `pos`.
std::optional<int> digits(std::string_view text, size_t pos, size_t width) {
  // Checking the length first means no index beyond the text is read.
  if (pos + width > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<double> iso(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS followed by Z, ±HH:MM or ±HHMM.
  auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // The six digit reads together require 19 bytes, so these separators and substr(19) stay in
  // range.
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year(*year),
                                   std::chrono::month(static_cast<unsigned>(*month)),
                                   std::chrono::day(static_cast<unsigned>(*day))};
  // ok() rejects month 13 and 29 February outside leap years.
  if (!date.ok()) return std::nullopt;

  std::string_view zone = text.substr(19);
  int offset = 0;
  if (zone != "Z") {
    if (zone.empty() || (zone[0] != '+' && zone[0] != '-')) return std::nullopt;
    std::optional<int> zoneHours = digits(zone, 1, 2), zoneMinutes;
    // A zone is "+HH:MM" (6 bytes) or "+HHMM" (5 bytes). Any other length leaves the minutes empty
    // and is refused.
    if (zone.size() == 6 && zone[3] == ':') {
      zoneMinutes = digits(zone, 4, 2);
    } else if (zone.size() == 5) {
      zoneMinutes = digits(zone, 3, 2);
    }
    if (!zoneHours || !zoneMinutes || *zoneHours > 23 || *zoneMinutes > 59) return std::nullopt;
    offset = (*zoneHours * 3600 + *zoneMinutes * 60) * (zone[0] == '-' ? -1 : 1);
  }
  auto days = std::chrono::sys_days(date).time_since_epoch().count();
  // The offset is subtracted to reach UTC: 09:05+01:00 is 32700 seconds into the day, less 3600,
  // the same as 08:05Z.
  return static_cast<double>(days) * 86400.0 + *hour * 3600 + *minute * 60 + *second - offset;
}

std::string hm(int minutes) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
  return text;
}

std::optional<std::tm> localTime(double seconds) {
  if (std::isnan(seconds)) return std::nullopt;
  // floor drops the fraction toward the earlier second.
  const time_t t =
      static_cast<time_t>(std::floor(std::clamp(seconds, kEarliestMoment, kLatestMoment)));
  std::tm parts{};
  if (localtime_r(&t, &parts) == nullptr) return std::nullopt;
  return parts;
}

std::string localText(double seconds, const char* format) {
  const std::optional<std::tm> parts = localTime(seconds);
  if (!parts) return "";
  char buffer[64];
  // strftime returns 0 when the result does not fit in the 64 bytes, which yields the empty text.
  const size_t size = std::strftime(buffer, sizeof buffer, format, &*parts);
  return std::string(buffer, size);
}

}  // namespace zirta
