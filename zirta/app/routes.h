// The routes of the scene's API, one function each, grouped by subject in routes_*.cpp and
// dispatched by answerScheme. Each takes the request's parameters (the query map, then the
// form body's pairs) and the scene's context, and gives the answer object and its status.
// Blocking; safe to run on many threads at once.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "zirta/app/query_map.h"
#include "zirta/app/scheme_router.h"

namespace zirta {

struct RouteAnswer {
  nlohmann::json body = nlohmann::json::object();
  int status = 200;
  // The body already encoded as compact JSON text, sent in place of `body` when present.
  std::optional<std::string> encoded;
};

using Route = RouteAnswer (*)(const QueryMap& parameters, SceneContext& context);

// Hands `work` to the window's main loop, `delay` seconds from now; without a main loop, runs it
// at once.
void onMain(SceneContext& context, std::function<void()> work, double delay);

// The value of `name`, or empty text when absent.
std::string parameter(const QueryMap& parameters, const std::string& name);

// The scan and what acts on its conversations (routes_scan.cpp).
RouteAnswer zirtaRoute(const QueryMap& parameters, SceneContext& context);
RouteAnswer readRoute(const QueryMap& parameters, SceneContext& context);
RouteAnswer mailRoute(const QueryMap& parameters, SceneContext& context);
RouteAnswer rewriteRoute(const QueryMap& parameters, SceneContext& context);
RouteAnswer sendRoute(const QueryMap& parameters, SceneContext& context);
RouteAnswer actionRoute(const QueryMap& parameters, SceneContext& context);
// What this computer can do with the conversation of "canale", "handle", "link":
// {"apre", "apertura", "invia", "invio"}.
RouteAnswer conversationRoute(const QueryMap& parameters, SceneContext& context);
// Puts "testo" on the clipboard (on the main loop): {"ok": true}, or {"errore"} without a display.
RouteAnswer copyRoute(const QueryMap& parameters, SceneContext& context);
// Every message store: where it is looked for, what was found, how many conversations it gave.
RouteAnswer sourcesRoute(const QueryMap& parameters, SceneContext& context);

// The work of /api/azione: "apri" hands the opening of the conversation to the main loop and
// answers at once; "lascia"/"riprendi" add to or remove from "lasciati", "tieni"/"molla" from
// "tenuti"; any other type is refused.
nlohmann::json action(const std::string& type, const std::string& key, const std::string& channel,
                      const std::string& handle, const std::string& link, const std::string& draft,
                      SceneContext& context);

// Settings, silence, week, tests of the notification and the desktop (routes_settings.cpp).
RouteAnswer settingsRoute(const QueryMap& parameters, SceneContext& context);
RouteAnswer silenceRoute(const QueryMap& parameters, SceneContext& context);
RouteAnswer desktopRoute(const QueryMap& parameters, SceneContext& context);
RouteAnswer extensionsRoute(const QueryMap& parameters, SceneContext& context);
RouteAnswer weekRoute(const QueryMap& parameters, SceneContext& context);
RouteAnswer testNotificationRoute(const QueryMap& parameters, SceneContext& context);
RouteAnswer openRoute(const QueryMap& parameters, SceneContext& context);
RouteAnswer accessRoute(const QueryMap& parameters, SceneContext& context);

// The iPhone's backup (routes_iphone.cpp): its state (where it was looked for and found, its age,
// whether it is encrypted and opens, whether idevicebackup2 and a phone answer), and the actions
// "cartella" (the folder of the backups), "password" (kept only when it opens the backup) and
// "backup" (a new backup now).
RouteAnswer iphoneRoute(const QueryMap& parameters, SceneContext& context);

// The stars, the catalog of services and the update state (routes_stars.cpp).
RouteAnswer starsRoute(const QueryMap& parameters, SceneContext& context);
RouteAnswer catalogRoute(const QueryMap& parameters, SceneContext& context);
RouteAnswer updateStateRoute(const QueryMap& parameters, SceneContext& context);
// Installs the release found; on success the main loop relaunches the new copy half a second
// after the answer.
RouteAnswer installUpdateRoute(const QueryMap& parameters, SceneContext& context);
// The user's projects, with one of them hidden or shown first when "nascondi" is given.
RouteAnswer constellationsRoute(const QueryMap& parameters, SceneContext& context);
// The star history and its incidents: {"storia": the snapshots, "problemi": the incidents}.
// The sky beyond the stars themselves: {"seguite": followed ids, "pagine": the added status
// pages, "regole": {"soglia", "ripresa", "avvisaGuardare"}, "componenti": {id: chosen names}}.
// Parameters act first, each adding "esito" or "errore" (an Italian line): segui=ID (on=0
// leaves it), aggiungi=ADDRESS, togli=ID; a body {"soglia", "ripresa", "avvisaGuardare",
// "componenti"} sets what it names, the numbers clamped to their bounds (ripresa 0: off).
RouteAnswer skyRoute(const QueryMap& parameters, SceneContext& context);
RouteAnswer historyRoute(const QueryMap& parameters, SceneContext& context);
// Hands the star "id" of the star file to Claude: askClaude's answer.
RouteAnswer claudeRoute(const QueryMap& parameters, SceneContext& context);

// The accounts (routes_accounts.cpp): "collega" checks and stores a pasted token, "scollega"
// removes it, anything else answers what connecting `id` takes; both changes empty the star
// memory.
RouteAnswer accountRoute(const QueryMap& parameters, SceneContext& context);
// GitHub's sign-in with a code: "attendi" waits for the user's approval, anything else starts it.
RouteAnswer githubOAuthRoute(const QueryMap& parameters, SceneContext& context);

}  // namespace zirta
