// Points in time are seconds since 1970-01-01 00:00 UTC as doubles. The outside databases count
// from other origins; these constants convert. Thread-safe.
#pragma once

#include <string>

namespace zirta {

// Seconds from 1970-01-01 to 2001-01-01 00:00:00 UTC, the origin of Apple's reference dates.
inline constexpr double kReferenceDateOffset = 978307200.0;

// The current time, seconds since 1970 with fraction.
double nowSeconds();

// ISO 8601 internet date-time in UTC with whole seconds, such as 2026-01-31T08:05:00Z.
std::string isoUTC(double seconds);

}  // namespace zirta
