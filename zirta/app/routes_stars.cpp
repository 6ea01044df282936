// The routes of the watched services: the stars as the scene shows them, the catalog the user
// picks stars from, the stars' history, handing a troubled star to Claude, and the state of the
// application's updates.
#include <algorithm>
#include <cmath>

#include "zirta/accounts/connector.h"
#include "zirta/accounts/token_store.h"
#include "zirta/app/routes.h"
#include "zirta/app/scan_payload.h"
#include "zirta/core/clock.h"
#include "zirta/core/json_text.h"
#include "zirta/core/settings.h"
#include "zirta/core/stored_lists.h"
#include "zirta/core/text_pattern.h"
#include "zirta/projects/ask_claude.h"
#include "zirta/projects/constellations.h"
#include "zirta/stars/catalog.h"
#include "zirta/stars/star_history.h"
#include "zirta/stars/star_watch.h"
#include "zirta/stars/stars_command.h"
#include "zirta/stars/texts.h"
#include "zirta/stars/user_pages.h"
#include "zirta/update/background_agent.h"
#include "zirta/update/local_update.h"
#include "zirta/update/remote_updater.h"

namespace zirta {

namespace {

using nlohmann::json;

// The updater set on the context when there is one, otherwise the shared instance.
RemoteUpdater& updaterOf(const SceneContext& context) {
  return context.updater != nullptr ? *context.updater : RemoteUpdater::shared();
}

}  // namespace

RouteAnswer starsRoute(const QueryMap& parameters, SceneContext& context) {
  // Only force=1 forces a refresh; any other value or none passes false.
  return {{{"stelle", context.stars->starsJSON(parameter(parameters, "force") == "1")}}};
}

RouteAnswer catalogRoute(const QueryMap&, SceneContext& context) {
  // Settings come from the stars' own store, read fresh on each call.
  const StarContext& stars = context.stars->context();
  const Settings settings = Settings::current(stars.store);
  // The shown set holds the ids starServices picks from the settings, Claude's connections, the
  // connected accounts and the projects' services at this moment.
  const std::set<std::string> connections = claudeConnections(stars.home);
  const std::set<std::string> accounts = connectedAccounts();
  std::set<std::string> shown;
  for (const Service& s :
       starServices(settings, connections, accounts, projectServices(stars.home, nowSeconds()))) {
    shown.insert(s.id);
  }
  // The connector table is built once and consulted for every catalog entry's "collegabile".
  const std::vector<Connector> table = makeConnectors(stars.store);
  json services = json::array();
  for (const Service& s : catalog()) {
    // The claude entry always counts as connected; any other entry counts when any of its names is
    // among Claude's connections.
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
  // With "nascondi", on=1 adds the name to the hidden list and anything else removes it; the write
  // result is ignored and the list is answered either way.
  if (auto name = parameters.find("nascondi"); name != parameters.end()) {
    const platform::Preferences store(context.home);
    if (parameter(parameters, "on") == "1") {
      (void)addToStoredList(store, kHiddenConstellationsKey, name->second);
    } else {
      (void)removeFromStoredList(store, kHiddenConstellationsKey, name->second);
    }
  }
  // Only force=1 passes true to constellationsJSON.
  return {{{"costellazioni", constellationsJSON(context.home, parameter(parameters, "force") == "1",
                                                nowSeconds())}}};
}

namespace {

// A rule's value from the scene, clamped to its bounds; nothing when it is not a number.
std::optional<int> clampedRule(const json& object, const char* key, int low) {
  // A missing key or a non-number gives nothing, so the stored rule stays as it was.
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  double value = it->get<double>();
  // NaN and infinities are refused before the cast, which cannot represent them.
  if (!std::isfinite(value)) return std::nullopt;
  // Rounded, then clamped in double before the int cast, so a huge value cannot overflow it: 2.6
  // with low 0 gives 3, and -5 with low 0 gives 0.
  return static_cast<int>(std::clamp(std::round(value), double(low), double(kStarRuleMax)));
}

// The scene's rules and chosen components of a body, written into the stored object.
void applySkyBody(const json& body, json& stored) {
  // The threshold's lower bound is kStarRuleMin; recovery below may go down to 0.
  if (auto threshold = clampedRule(body, "soglia", kStarRuleMin)) {
    stored[kStarThresholdKey] = *threshold;
  }
  // A recovery of 0 erases the key rather than storing 0.
  if (auto recovery = clampedRule(body, "ripresa", 0)) {
    if (*recovery == 0) {
      stored.erase(kStarRecoveryKey);
    } else {
      stored[kStarRecoveryKey] = *recovery;
    }
  }
  // Only a boolean changes the warning switch; any other type is ignored.
  if (auto warn = body.find("avvisaGuardare"); warn != body.end() && warn->is_boolean()) {
    stored[kStarWarnAlertsKey] = warn->get<bool>();
  }
  auto chosen = body.find("componenti");
  // Without a "componenti" object the stored filters are left untouched.
  if (chosen == body.end() || !chosen->is_object()) return;
  // operator[] creates the key when absent, and a non-object value there is replaced by an empty
  // object.
  json& filters = stored[kComponentFiltersKey];
  if (!filters.is_object()) filters = json::object();
  for (const auto& [id, names] : chosen->items()) {
    std::set<std::string> components = chosenComponents(names);
    // An empty set removes that service's filter instead of storing an empty list.
    if (components.empty()) {
      filters.erase(id);
    } else {
      filters[id] = components;
    }
  }
  // When no filter is left the key itself is removed, so the store never keeps an empty object.
  if (filters.empty()) stored.erase(kComponentFiltersKey);
}

}  // namespace

// Applies follow, add-page, remove-page and body changes in that order, each at most once, then
// answers the state as stored afterwards.
RouteAnswer skyRoute(const QueryMap& parameters, SceneContext& context) {
  const StarContext& stars = context.stars->context();
  json answer = json::object();
  // Each action writes its line to "esito" or "errore"; a later action overwrites an earlier one's
  // line under the same key.
  auto say = [&](bool done, const std::string& line) { answer[done ? "esito" : "errore"] = line; };
  if (auto star = parameters.find("segui"); star != parameters.end()) {
    // Only on=0 unfollows; an absent "on" follows.
    FollowDone done = followStar(star->second, parameter(parameters, "on") != "0", stars);
    say(done.done, done.line);
  }
  if (auto address = parameters.find("aggiungi"); address != parameters.end()) {
    PageAdded added = addUserPage(address->second, stars.store);
    say(added.added, added.line);
  }
  if (auto page = parameters.find("togli"); page != parameters.end()) {
    bool removed = removeUserPage(page->second, stars.store, stars.home);
    // A miss answers kNoSuchPage filled with the page as given.
    say(removed, std::string(removed ? star_texts::kPageRemoved
                                     : fill(star_texts::kNoSuchPage, {page->second})));
  }
  if (auto body = parameters.find("body"); body != parameters.end()) {
    if (auto object = parseJSON(body->second); object && object->is_object()) {
      (void)stars.store.modify([&](json& stored) { applySkyBody(*object, stored); });
    }
  }

  // The answer is read from one snapshot taken after every change above.
  const json stored = stars.store.all();
  // A missing key gives a null json, which the readers below receive as is.
  auto value = [&](const char* key) {
    auto it = stored.find(key);
    return it == stored.end() ? json() : *it;
  };
  json followed = json::array();
  for (const FollowedStar& star : followedStars(value(kFollowedStarsKey))) {
    followed.push_back(star.id);
  }
  const StarAlertRules rules = starAlertRules(stored);
  json chosen = json::object();
  // Filters are read back the same way they are written, leaving out any service whose set is
  // empty.
  if (const json filters = value(kComponentFiltersKey); filters.is_object()) {
    for (const auto& [id, names] : filters.items()) {
      std::set<std::string> components = chosenComponents(names);
      if (!components.empty()) chosen[id] = components;
    }
  }
  answer["seguite"] = std::move(followed);
  answer["pagine"] = userPagesValue(userPages(value(kUserPagesKey)));
  // The rules are answered as starAlertRules resolves them from the store, not as the body sent
  // them.
  answer["regole"] = {
      {"soglia", rules.threshold}, {"ripresa", rules.recovery}, {"avvisaGuardare", rules.warnToo}};
  answer["componenti"] = std::move(chosen);
  return {std::move(answer)};
}

RouteAnswer historyRoute(const QueryMap&, SceneContext& context) {
  json history = loadHistory(context.home);
  // The problems are derived from the same history that is answered beside them.
  json found = incidents(history);
  return {{{"storia", std::move(history)}, {"problemi", std::move(found)}}};
}

RouteAnswer claudeRoute(const QueryMap& parameters, SceneContext& context) {
  // Without a stars cache, askClaude receives an empty array.
  return {askClaude(parameter(parameters, "id"),
                    loadStarsCache(context.home).value_or(json::array()), context.home)};
}

RouteAnswer updateStateRoute(const QueryMap& parameters, SceneContext& context) {
  RemoteUpdater& updater = updaterOf(context);
  // controlla=1 runs a check before the state is answered.
  if (parameter(parameters, "controlla") == "1") updater.check();
  return {updateJSON(context.copy, updater)};
}

RouteAnswer installUpdateRoute(const QueryMap&, SceneContext& context) {
  RemoteUpdater& updater = updaterOf(context);
  // A failed install answers with the updater's status as the error.
  if (!updater.install()) return {{{"errore", updater.status()}}};
  // Copies are taken so the lambda, run 0.5 later on the main loop, holds its own values instead
  // of reading the context then.
  const RunningCopy copy = context.copy;
  const std::filesystem::path home = context.home;
  // The answer reaches the page before the window goes away.
  onMain(
      context, [copy, home] { relaunchSelf(copy, home); }, 0.5);
  // ok is answered at once; the relaunch is the queued work.
  return {{{"ok", true}}};
}

}  // namespace zirta
