// The routes of the watched services: the stars as the scene shows them, the catalog the user
// picks stars from, the stars' history, handing a troubled star to Claude, and the state of the
// application's updates.
#include "zirta/accounts/connector.h"
#include "zirta/accounts/token_store.h"
#include "zirta/app/routes.h"
#include "zirta/app/scan_payload.h"
#include "zirta/core/clock.h"
#include "zirta/core/settings.h"
#include "zirta/core/stored_lists.h"
#include "zirta/projects/ask_claude.h"
#include "zirta/projects/constellations.h"
#include "zirta/stars/star_history.h"
#include "zirta/stars/catalog.h"
#include "zirta/update/background_agent.h"
#include "zirta/update/local_update.h"
#include "zirta/update/remote_updater.h"

namespace zirta {

namespace {

using nlohmann::json;

RemoteUpdater& updaterOf(const SceneContext& context) {
  return context.updater != nullptr ? *context.updater : RemoteUpdater::shared();
}

}  // namespace

RouteAnswer starsRoute(const QueryMap& parameters, SceneContext& context) {
  return {{{"stelle", context.stars->starsJSON(parameter(parameters, "force") == "1")}}};
}

RouteAnswer catalogRoute(const QueryMap&, SceneContext& context) {
  const StarContext& stars = context.stars->context();
  const Settings settings = Settings::current(stars.store);
  const std::set<std::string> connections = claudeConnections(stars.home);
  const std::set<std::string> accounts = connectedAccounts();
  std::set<std::string> shown;
  for (const Service& s :
       starServices(settings, connections, accounts, projectServices(stars.home, nowSeconds()))) {
    shown.insert(s.id);
  }
  const std::vector<Connector> table = makeConnectors(stars.store);
  json services = json::array();
  for (const Service& s : catalog()) {
    bool connected = s.id == "claude";
    for (const std::string& name : s.names) connected = connected || connections.contains(name);
    services.push_back({{"id", s.id},
                        {"nome", s.name},
                        {"cat", s.cat},
                        {"visibile", shown.contains(s.id)},
                        {"collegato", connected},
                        {"stato", s.status.has_value()},
                        {"account", accounts.contains(s.id)},
                        {"collegabile", connector(s.id, table).has_value()}});
  }
  return {{{"servizi", std::move(services)}}};
}

RouteAnswer constellationsRoute(const QueryMap& parameters, SceneContext& context) {
  if (auto name = parameters.find("nascondi"); name != parameters.end()) {
    const platform::Preferences store(context.home);
    if (parameter(parameters, "on") == "1") {
      (void)addToStoredList(store, kHiddenConstellationsKey, name->second);
    } else {
      (void)removeFromStoredList(store, kHiddenConstellationsKey, name->second);
    }
  }
  return {{{"costellazioni", constellationsJSON(context.home, parameter(parameters, "force") == "1",
                                                nowSeconds())}}};
}

RouteAnswer historyRoute(const QueryMap&, SceneContext& context) {
  json history = loadHistory(context.home);
  json found = incidents(history);
  return {{{"storia", std::move(history)}, {"problemi", std::move(found)}}};
}

RouteAnswer claudeRoute(const QueryMap& parameters, SceneContext& context) {
  return {askClaude(parameter(parameters, "id"),
                    loadStarsCache(context.home).value_or(json::array()), context.home)};
}

RouteAnswer updateStateRoute(const QueryMap& parameters, SceneContext& context) {
  RemoteUpdater& updater = updaterOf(context);
  if (parameter(parameters, "controlla") == "1") updater.check();
  return {updateJSON(context.copy, updater)};
}

RouteAnswer installUpdateRoute(const QueryMap&, SceneContext& context) {
  RemoteUpdater& updater = updaterOf(context);
  if (!updater.install()) return {{{"errore", updater.status()}}};
  const RunningCopy copy = context.copy;
  const std::filesystem::path home = context.home;
  // The answer reaches the page before the window goes away.
  onMain(
      context, [copy, home] { relaunchSelf(copy, home); }, 0.5);
  return {{{"ok", true}}};
}

}  // namespace zirta
