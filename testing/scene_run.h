// Runs the window application of the built bundle on a test's home, in debugging mode, and
// collects what its probe prints: the scene's end-to-end tests. Each run has its own private
// session bus (so runs in parallel never hand their start to one another) and its own XDG
// folders under the home; it is asked to quit over that bus once its lines are in.
// Needs a display; call hasDisplay() first.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zirta::testing {

struct SceneOptions {
  // ORLEA_DEBUG_JS; none: the scene's own probe.
  std::optional<std::string> script;
  // ORLEA_SHOT; none: no picture.
  std::optional<std::filesystem::path> shot;
  // Further environment, over the defaults (ORLEA_WAIT "0", XDG folders under the home).
  std::map<std::string, std::string> env;
  // Once the lines are in, start the program a second time on the same bus and wait for it.
  bool startTwice = false;
  // Called with the run's bus address before the program starts, to put stand-ins on it; what
  // it gives is kept until the run ends.
  std::function<std::shared_ptr<void>(const std::string& bus)> onBus;
};

struct SceneRun {
  // What followed "ORLEA_PROBE " and "ORLEA_SHOT " on their lines; nothing when no line came.
  std::optional<std::string> probe;
  std::optional<std::string> shot;
  // Everything the program printed.
  std::string out;
  // The application ended with status 0 when asked to quit over the bus.
  bool quit = false;
  // The second start's status and output, when it ended.
  std::optional<int> secondStatus;
  std::string secondOut;
};

// Runs the bundle's executable with HOME = `home`; waits (generously) for the probe's line and,
// when a picture was asked for, the picture's; then asks the application to quit and waits for
// it to end. A run that hangs is killed with its process group.
SceneRun runScene(const std::filesystem::path& home, const SceneOptions& options);

}  // namespace zirta::testing
