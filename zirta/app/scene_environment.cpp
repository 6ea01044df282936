/*
 * Reads the launch-time environment variables into a SceneEnvironment and derives the window's
 * start address and the probe delay from them. current() is the only code that touches the process
 * environment. sceneAddress and probeDelay work on the values alone, so they can be tested without
 * setting variables.
 */
#include "zirta/app/scene_environment.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "zirta/core/percent_encoding.h"

namespace zirta {

namespace {

constexpr double kDefaultProbeDelay = 9;

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable stays nothing, while a set but empty one becomes an empty string; for the
  // hour that still adds "&h=".
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

SceneEnvironment SceneEnvironment::current() {
  SceneEnvironment environment;
  environment.demo = variable("ORLEA_DEMO");
  environment.hour = variable("ORLEA_HOUR");
  environment.welcome = variable("ORLEA_WELCOME");
  environment.debug = variable("ORLEA_DEBUG");
  environment.wait = variable("ORLEA_WAIT");
  environment.script = variable("ORLEA_DEBUG_JS");
  environment.shot = variable("ORLEA_SHOT");
  return environment;
}

std::string sceneAddress(const SceneEnvironment& environment) {
  // An optional compared with "1" is false when unset, so only the exact text "1" selects the
  // demo.
  std::string address = environment.demo == "1" ? "orlea://app/#demo" : "orlea://app/#x";
  // The value is the user's: encoded, a space or a "#" cannot break the address.
  if (environment.hour) address += "&h=" + percentEncodedLettersAndDigits(*environment.hour);
  if (environment.welcome == "1") address += "&benvenuto";
  return address;
}

double probeDelay(const std::optional<std::string>& wait) {
  if (!wait) return kDefaultProbeDelay;
  double seconds = 0;
  const char* begin = wait->data();
  const char* end = begin + wait->size();
  // from_chars takes no leading spaces and no locale. stop != end rejects trailing text such as
  // "2s", and "1e400" fails as out of range.
  auto [stop, error] = std::from_chars(begin, end, seconds);
  if (error != std::errc() || stop != end || !std::isfinite(seconds) || seconds < 0) {
    return kDefaultProbeDelay;
  }
  return seconds;
}

}  // namespace zirta
