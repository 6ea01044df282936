// Points in time are seconds since 1970-01-01 00:00 UTC as doubles. The outside databases count
// from other origins; these constants convert. Thread-safe.
#pragma once

#include <string>

namespace zirta {

// Seconds from 1970-01-01 to 2001-01-01 00:00:00 UTC, the origin of Apple's reference dates.
inline constexpr double kReferenceDateOffset = 978307200.0;

// The span of moments the program reads and shows: 0001-01-01 to 9999-12-31 UTC. Dates in the
// outside databases beyond it (or not finite) are damage, not moments.
inline constexpr double kEarliestMoment = -62135596800.0;
inline constexpr double kLatestMoment = 253402300799.0;

// True for a finite moment inside [kEarliestMoment, kLatestMoment].
inline bool representableMoment(double seconds) {
  return seconds >= kEarliestMoment && seconds <= kLatestMoment;
}

// The current time, seconds since 1970 with fraction.
double nowSeconds();

// ISO 8601 internet date-time in UTC with whole seconds, such as 2026-01-31T08:05:00Z. Moments
// outside [kEarliestMoment, kLatestMoment] are shown as the nearer end.
std::string isoUTC(double seconds);

}  // namespace zirta
