// The scene's server without its window: every request of the page, addressed
// orlea://app/{path}, becomes one answer. A path under "/api/" is a call of the scene's JSON
// API, answered by its route with one JSON object; any other path names a file of the scene's
// "Web" folder. Plain code, free of any toolkit: the window hands requests in and answers out.
//
// Thread-safety: answerScheme may run on many threads at once (the window runs each API call
// on a thread of its own); what the routes share (the preference store, the star memory, the
// cache files) is safe for that. Routes may block for a long time (scans, model readings,
// /api/mail's wait).
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zirta/app/payload_memory.h"
#include "zirta/app/star_memory.h"
#include "zirta/platform/home.h"
#include "zirta/platform/window_module.h"
#include "zirta/replies/send_reply.h"
#include "zirta/silence/shortcuts.h"
#include "zirta/tides/notify.h"
#include "zirta/update/bundle.h"
#include "zirta/update/remote_updater.h"

namespace zirta {

// The header that carries the page's key on every API request.
inline constexpr const char* kPageKeyHeader = "X-Orlea-Chiave";

// The requests and answers are the window's own, from the web view to the routes unchanged.
using platform::WebAnswer;
using platform::WebRequest;

// Everything the routes need of the window and the machine. One lives as long as the window.
struct SceneContext {
  std::filesystem::path home = platform::home();
  // The scene's files; none means every static request is not found.
  std::optional<std::filesystem::path> webFolder;
  // The key the page sends with every API call; an empty key admits no call.
  std::string pageKey;
  // Runs `work` on the window's main loop `delay` seconds from now, without waiting for it.
  // Without one the work runs at once on the calling thread.
  std::function<void(std::function<void()> work, double delay)> runOnMain;
  // How long /api/mail lets Mail fetch before it scans.
  double mailWait = 45;
  // How long /api/leggi lets the model read.
  double readingBudget = 90;
  std::string mailOpenTool = kOpenTool;
  ReplyTools replyTools;
  SilenceContext silence;
  // The stars given to the scene, kept between requests; never null.
  std::shared_ptr<StarMemory> stars = std::make_shared<StarMemory>();
  // The payload's cache file kept encoded between requests; never null.
  std::shared_ptr<PayloadMemory> payloads = std::make_shared<PayloadMemory>();
  // The running copy whose update state the scene is shown, and its updater (null: the
  // program's own, RemoteUpdater::shared()).
  RunningCopy copy = RunningCopy::current();
  RemoteUpdater* updater = nullptr;
  // Where idevice_id and idevicebackup2 are looked for (Debian's libimobiledevice-utils).
  std::string iphoneToolsFolder = "/usr/bin";

  // A context whose home, reply tools, silence and stars all point at `home`.
  static SceneContext forHome(const std::filesystem::path& home);
};

// Answers one request, its "Content-Length" given. Never throws: a route that fails unexpectedly
// answers
// {"errore": "errore interno"} and says why on standard error.
WebAnswer answerScheme(const WebRequest& request, SceneContext& context);

}  // namespace zirta
