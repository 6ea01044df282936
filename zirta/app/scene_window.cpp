// The window application's program side. The window module knows GTK and WebKit and nothing of
// the program; this file knows the program and nothing of GTK: it fills the module's table (the
// scene's address, the page's key, the server's answers, the window's remembered size) and, once
// the window runs, starts the update timers, the background agent's definition and the probe.
//
// Everything the table and the timers use lives until the process ends: calls of the scene run
// on threads of their own and may still be running when the window closes, so the process ends
// by _exit rather than by destroying what they use.
#include "zirta/app/scene_window.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "zirta/app/data_url.h"
#include "zirta/app/scene_environment.h"
#include "zirta/app/scheme_router.h"
#include "zirta/app/texts.h"
#include "zirta/platform/clipboard.h"
#include "zirta/platform/files.h"
#include "zirta/platform/home.h"
#include "zirta/platform/open_uri.h"
#include "zirta/platform/preferences.h"
#include "zirta/platform/this_process.h"
#include "zirta/platform/window_module.h"
#include "zirta/update/background_agent.h"
#include "zirta/update/bundle.h"
#include "zirta/update/local_update.h"
#include "zirta/update/remote_updater.h"

namespace zirta {

namespace {

namespace fs = std::filesystem;
namespace texts = scene_texts;
using platform::ScriptResult;
using platform::WindowServices;

// How long a probe or picture script may take before it counts as failed.
constexpr double kScriptLimit = 60;
constexpr double kLocalUpdateEvery = 600;
constexpr double kRemoteCheckFirst = 10;
constexpr double kRemoteCheckEvery = 21600;
// The stored size and state of the window.
constexpr const char* kGeometryKey = "finestraScena";
constexpr int kLargestSide = 20000;

constexpr const char* kProbeScript =
    "return window.__orlea ? window.__orlea.probe() : JSON.stringify({errs: window.__err})";
constexpr const char* kShotScript = "return window.__orlea ? window.__orlea.shot() : ''";

// A new key for this launch: 32 random bytes in lower-case hexadecimal.
std::string newPageKey() {
  if (sodium_init() < 0) std::abort();
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

// The scene's files: the bundle's Contents/Resources/Web, or for an executable outside a bundle
// (a build folder) the "Web" folder beside it.
fs::path webFolder(const RunningCopy& copy) {
  const fs::path inBundle = copy.bundle / "Contents" / "Resources" / "Web";
  std::error_code error;
  if (fs::is_directory(inBundle, error)) return inBundle;
  return copy.executable.parent_path() / "Web";
}

std::optional<fs::path> appIcon(const RunningCopy& copy) {
  const fs::path icon = copy.bundle / "Contents" / "Resources" / "AppIcon.png";
  std::error_code error;
  if (!fs::is_regular_file(icon, error)) return std::nullopt;
  return icon;
}

platform::WindowGeometry storedGeometry(const platform::Preferences& store) {
  platform::WindowGeometry geometry;
  const auto stored = store.get(kGeometryKey);
  if (!stored || !stored->is_object()) return geometry;
  auto side = [&](const char* key, int& out) {
    const auto it = stored->find(key);
    if (it != stored->end() && it->is_number_integer() && it->get<int64_t>() > 0 &&
        it->get<int64_t>() <= kLargestSide) {
      out = static_cast<int>(it->get<int64_t>());
    }
  };
  side("larghezza", geometry.width);
  side("altezza", geometry.height);
  const auto maximised = stored->find("massimizzata");
  if (maximised != stored->end() && maximised->is_boolean()) {
    geometry.maximised = maximised->get<bool>();
  }
  return geometry;
}

void storeGeometry(const platform::Preferences& store, const platform::WindowGeometry& geometry) {
  (void)store.set(kGeometryKey, {{"larghezza", geometry.width},
                                 {"altezza", geometry.height},
                                 {"massimizzata", geometry.maximised}});
}

void printLine(const std::string& line) { std::cout << line << "\n" << std::flush; }

// Runs `script` through the window, and calls `done` once: with its outcome, or as a failure
// when it has not settled within kScriptLimit seconds (a promise that never resolves).
void runLimited(const WindowServices& services, const std::string& script,
                std::function<void(const ScriptResult&)> done) {
  auto settled = std::make_shared<bool>(false);
  services.runScript(script, [settled, done](const ScriptResult& result) {
    if (*settled) return;
    *settled = true;
    done(result);
  });
  services.runOnMain(
      [settled, done] {
        if (*settled) return;
        *settled = true;
        done({false, std::string(texts::kScriptTimedOut)});
      },
      kScriptLimit);
}

void takePicture(const WindowServices& services, const fs::path& file) {
  runLimited(services, kShotScript, [file](const ScriptResult& result) {
    const auto bytes = result.ok ? dataURLBytes(result.text) : std::nullopt;
    // A picture that was not written is reported as such, whatever the reason.
    if (bytes && platform::writeFileAtomically(file, *bytes)) {
      printLine(std::string(texts::kShotLine) + " " + file.string());
    } else {
      printLine(std::string(texts::kShotLine) + " " + std::string(texts::kProbeFailed));
    }
  });
}

// The debugging probe: runs the probe script (or ORLEA_DEBUG_JS), prints its outcome, then
// writes the picture when ORLEA_SHOT asks for one.
void probe(const WindowServices& services, const SceneEnvironment& environment) {
  const std::string script = environment.script.value_or(kProbeScript);
  const std::optional<std::string> shot = environment.shot;
  runLimited(services, script, [services, shot](const ScriptResult& result) {
    const std::string head = std::string(texts::kProbeLine) + " ";
    printLine(result.ok ? head + result.text
                        : head + std::string(texts::kProbeFailed) + " " + result.text);
    if (shot) takePicture(services, *shot);
  });
}

// Runs `body` on a thread of its own `first` seconds from now, then every `every` seconds.
void repeat(const WindowServices& services, double first, double every,
            std::function<void()> body) {
  services.runOnMain(
      [services, every, body] {
        std::thread(body).detach();
        repeat(services, every, every, body);
      },
      first);
}

void startUpdates(const WindowServices& services, const RunningCopy& copy, const fs::path& home) {
  repeat(services, 0, kLocalUpdateEvery, [services, copy, home] {
    if (!localUpdateIfNewer(copy, home, std::cout)) return;
    // The new copy takes the bus name over, and this one ends.
    services.runOnMain([copy, home] { relaunchSelf(copy, home); }, 0);
  });
  if (RemoteUpdater::shared().enabled()) {
    repeat(services, kRemoteCheckFirst, kRemoteCheckEvery, [] { RemoteUpdater::shared().check(); });
  }
}

// What the window uses for the life of the process.
struct Window {
  SceneEnvironment environment;
  RunningCopy copy;
  fs::path home;
  platform::Preferences store;
  SceneContext context;
  platform::WindowTable table;
};

}  // namespace

int runWindow(bool replace) {
  std::string problem;
  const platform::RunWindowFunction run = platform::loadWindowModule(&problem);
  if (run == nullptr) {
    std::cerr << "zirta: " << platform::kWindowModuleFile << ": " << problem << "\n";
    std::cout << texts::kNoWindowModule << "\n";
    return 0;
  }
  const fs::path home = platform::home();
  std::unique_ptr<Window> held(new Window{SceneEnvironment::current(),
                                          RunningCopy::current(),
                                          home,
                                          platform::Preferences(home),
                                          SceneContext::forHome(home),
                                          {}});
  Window* w = held.get();
  w->context.webFolder = webFolder(w->copy);
  w->context.pageKey = newPageKey();

  platform::WindowTable& table = w->table;
  table.applicationId = std::string(kBundleIdentifier);
  table.replace = replace;
  table.address = sceneAddress(w->environment);
  table.pageKey = w->context.pageKey;
  table.keyHeader = kPageKeyHeader;
  table.icon = appIcon(w->copy);
  table.programVersion = ZIRTA_VERSION;
  table.geometry = storedGeometry(w->store);
  table.alwaysVisible = w->environment.debugging();
  table.answer = [w](const platform::WebRequest& request) {
    return answerScheme(request, w->context);
  };
  table.openExternal = [](const std::string& address) { platform::openURI(address); };
  table.saveGeometry = [w](const platform::WindowGeometry& g) { storeGeometry(w->store, g); };
  table.notificationOpening = [w](uint32_t id) -> std::optional<std::string> {
    const std::optional<std::string> target = platform::notificationTarget(id, w->home);
    if (!target) return std::nullopt;
    return "window.__orlea && window.__orlea.open(" +
           nlohmann::json(*target).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) +
           ")";
  };
  table.started = [w](const WindowServices& services) {
    w->context.runOnMain = services.runOnMain;
    platform::setClipboardWriter(services.writeClipboard);
    std::thread([w] { ensureBackgroundAgent(w->copy, w->home); }).detach();
    if (!w->environment.debugging()) {
      startUpdates(services, w->copy, w->home);
      return;
    }
    services.runOnMain([services, w] { probe(services, w->environment); },
                       probeDelay(w->environment.wait));
  };

  const auto outcome = static_cast<platform::WindowOutcome>(run(&table));
  if (outcome == platform::WindowOutcome::kNoDisplay) {
    std::cout << texts::kNoDisplay << "\n";
    return 0;
  }
  if (outcome == platform::WindowOutcome::kWrongTable) {
    std::cerr << "zirta: " << platform::kWindowModuleFile << ": tabella di un'altra versione\n";
    std::cout << texts::kNoWindowModule << "\n";
    return 0;
  }
  // Never destroyed once the window ran: see the top of the file.
  held.release();
  std::cout.flush();
  std::fflush(nullptr);
  platform::endProcessNow(0);
}

}  // namespace zirta
