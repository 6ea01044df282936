#include "zirta/core/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace zirta {

double nowSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string isoUTC(double seconds) {
  // Moments outside the span any calendar here shows are clamped to its ends (not a number: 1970).
  const double shown =
      std::isnan(seconds) ? 0 : std::clamp(seconds, kEarliestMoment, kLatestMoment);
  time_t t = static_cast<time_t>(std::floor(shown));
  tm parts{};
  gmtime_r(&t, &parts);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return buffer;
}

}  // namespace zirta
