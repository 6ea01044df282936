// The forms of time the user reads and the moments outside tools write: waiting times in Italian,
// minutes of the day, internet date-times, and the local calendar fields of a moment. Pure
// functions apart from the time zone the process reads; thread-safe.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace zirta {

// Waiting time as Italian text: "{m} min" under an hour, then "{n} h", "da ieri",
// "da {n} giorni". Hours beyond the span of moments (clock.h) are clamped to it.
std::string age(double hours);

// The age of `moment` at `now` in whole hours ("{n} h", "0 h" under an hour, as the stars'
// items keep it), "da ieri", "da {n} giorni"; empty without a moment.
std::string ago(std::optional<double> moment, double now);
std::string ago(std::optional<double> moment);

// Reads an internet date-time with a zone designator ("2026-01-31T08:05:00Z",
// "2026-01-31T09:05:00+01:00") into seconds since 1970. Fractional seconds, missing zones and
// impossible dates give nothing.
std::optional<double> iso(std::string_view text);

// A minute of the day as "HH:MM" (450 gives "07:30").
std::string hm(int minutes);

// The local calendar fields of `seconds` (since 1970, the fraction dropped), clamped to the span
// of moments (clock.h); nothing for not a number.
std::optional<std::tm> localTime(double seconds);

// The local time of `seconds` written with strftime's `format`; empty when it cannot be.
std::string localText(double seconds, const char* format);

}  // namespace zirta
