// The window application's environment: the variables that choose the scene's address and the
// debugging probe, read once at launch, and what they give. Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>

namespace zirta {

// The scene's environment variables, as read at launch (absent ones as nothing).
struct SceneEnvironment {
  std::optional<std::string> demo;     // ORLEA_DEMO
  std::optional<std::string> hour;     // ORLEA_HOUR
  std::optional<std::string> welcome;  // ORLEA_WELCOME
  std::optional<std::string> debug;    // ORLEA_DEBUG
  std::optional<std::string> wait;     // ORLEA_WAIT
  std::optional<std::string> script;   // ORLEA_DEBUG_JS
  std::optional<std::string> shot;     // ORLEA_SHOT

  // This process's values.
  static SceneEnvironment current();
  bool debugging() const { return debug == "1"; }
};

// The address the window loads: "orlea://app/#demo" when ORLEA_DEMO is "1", else
// "orlea://app/#x"; then "&h=" and the hour, percent-encoded (all but letters and digits), when
// ORLEA_HOUR is set; then "&benvenuto" when ORLEA_WELCOME is "1".
std::string sceneAddress(const SceneEnvironment& environment);

// Seconds before the probe: ORLEA_WAIT as a decimal number, or 9 when it is absent, not a number
// as a whole, negative, NaN or infinite.
double probeDelay(const std::optional<std::string>& wait);

}  // namespace zirta
