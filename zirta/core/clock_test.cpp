/*
 * Checks isoUTC against fixed moments: a fractional second, a small negative value, the latest
 * moment, values far past either calendar end, both infinities and not-a-number.
 */
#include "zirta/core/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zirta {
namespace {

TEST(Clock, IsoUTCShowsMomentsBeyondTheCalendarAtItsEnds) {
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    double seconds;
    const char* shown;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {1797273060.75, "2026-12-14T18:31:00Z"},
      {-0.5, "1969-12-31T23:59:59Z"},
      {kLatestMoment, "9999-12-31T23:59:59Z"},
      {1e300, "9999-12-31T23:59:59Z"},
      {infinity, "9999-12-31T23:59:59Z"},
      {-9.3e18, "0001-01-01T00:00:00Z"},
      {-infinity, "0001-01-01T00:00:00Z"},
      {std::nan(""), "1970-01-01T00:00:00Z"},
  };
  // Because isoUTC floors the seconds, -0.5 becomes -1 and shows 1969-12-31T23:59:59Z, while
  // 1797273060.75 simply loses its fraction.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(isoUTC(c.seconds), c.shown);
  }
}

}  // namespace
}  // namespace zirta
