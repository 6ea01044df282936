#include "zirta/core/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace zirta {

double nowSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string isoUTC(double seconds) {
  time_t t = static_cast<time_t>(std::floor(seconds));
  tm parts{};
  gmtime_r(&t, &parts);
  char buffer[32];
  strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return buffer;
}

}  // namespace zirta
