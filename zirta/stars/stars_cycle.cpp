// A cycle waits on the network, not on the processor: 73 status feeds of 300 ms each take about
// 300 ms when all are in flight at once, and many times that in a pool sized by the cores. So
// every feed goes into one list of requests driven together (httpJSONAll), and each project
// check, which may run gh up to thirteen times, gets a thread of its own while the feeds load.
// Results land in one slot per service, so their order never depends on timing.

#include "zirta/stars/stars_cycle.h"

#include <mutex>
#include <thread>

#include "zirta/stars/http_json.h"
#include "zirta/stars/star_watch.h"
#include "zirta/stars/status_pages.h"
#include "zirta/stars/texts.h"
#include "zirta/stars/tool_beacons.h"
#include "zirta/stars/user_pages.h"
#include "zirta/tides/notify.h"

namespace zirta {

namespace texts = star_texts;

namespace {

using nlohmann::json;

// Feeds are read with the 8-second limit of a single fetch.
constexpr double kFeedTimeout = 8;
// At most this many new lines go into one alert's body.
constexpr size_t kAlertLines = 3;

// Serialises this process's writes of project checks.
std::mutex projectLock;

std::string checkKey(const std::string& id) { return kProjectCheckKeyPrefix + id; }

bool hasProjectCheck(const std::string& id, const StarContext& context) {
  return id == "github" || id == "vercel" || context.accounts.contains(id);
}

// A number or boolean as decimal text; nothing for other values.
std::optional<std::string> storedText(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
  if (value.is_number_float()) return value.dump();
  return std::nullopt;
}

}  // namespace

json projectCheckEntry(const Beacon& beacon, double now) {
  json items = json::array();
  for (const BeaconItem& item : beacon.items) {
    json stored = json::object();
    if (item.is_object()) {
      for (const auto& [key, value] : item.items()) {
        if (auto text = storedText(value)) stored[key] = *text;
      }
    }
    items.push_back(std::move(stored));
  }
  json entry = {{"t", now},
                {"luce", lightValue(beacon.light)},
                {"riassunto", beacon.summary},
                {"voci", std::move(items)}};
  if (beacon.metric) {
    json metric = json::object();
    if (beacon.metric->is_object()) {
      for (const auto& [key, value] : beacon.metric->items()) {
        if (value.is_string() || value.is_number()) metric[key] = value;
      }
    }
    entry["metrica"] = std::move(metric);
  }
  return entry;
}

std::optional<Beacon> freshProjectCheck(const json& entry, const std::string& id, double now) {
  if (!entry.is_object()) return std::nullopt;
  auto t = entry.find("t");
  auto luce = entry.find("luce");
  if (t == entry.end() || !t->is_number() || luce == entry.end() || !luce->is_string()) {
    return std::nullopt;
  }
  // A moment later than now (a clock that was once ahead) is stale, not fresh for longer.
  double age = now - t->get<double>();
  if (!(age >= 0 && age < kProjectCheckLifetime)) return std::nullopt;
  std::optional<Light> light = lightFrom(luce->get<std::string>());
  if (!light) return std::nullopt;

  Beacon beacon{id, id, *light, "", {}, ""};
  if (auto it = entry.find("riassunto"); it != entry.end() && it->is_string()) {
    beacon.summary = it->get<std::string>();
  }
  if (auto it = entry.find("voci"); it != entry.end() && it->is_array()) {
    for (const json& item : *it) {
      if (item.is_object()) beacon.items.push_back(item);
    }
  }
  if (auto it = entry.find("metrica"); it != entry.end() && it->is_object()) beacon.metric = *it;
  return beacon;
}

std::optional<Beacon> cachedProjectCheck(const std::string& id, const StarContext& context,
                                         double now) {
  const std::string key = checkKey(id);
  if (std::optional<json> entry = context.store.get(key)) {
    if (auto fresh = freshProjectCheck(*entry, id, now)) return fresh;
  }

  std::optional<Beacon> computed;
  if (context.accountCheck) computed = context.accountCheck(id);
  if (!computed) {
    if (id == "github") {
      computed = githubBeacon(context.gh);
    } else if (id == "vercel") {
      computed = vercelBeacon(context.vercel);
    } else {
      return std::nullopt;
    }
  }
  {
    std::lock_guard lock(projectLock);
    // A check that could not be stored is only made again next time.
    (void)context.store.set(key, projectCheckEntry(*computed, now));
  }
  return computed;
}

std::vector<Beacon> starsFor(const std::vector<Service>& services, const StarContext& context) {
  std::vector<std::optional<Beacon>> checks(services.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < services.size(); ++i) {
    if (!hasProjectCheck(services[i].id, context)) continue;
    threads.emplace_back([&, i] { checks[i] = cachedProjectCheck(services[i].id, context); });
  }

  std::vector<HttpJSONRequest> requests;
  std::vector<size_t> fed;  // the service of each request
  for (size_t i = 0; i < services.size(); ++i) {
    if (!services[i].status) continue;
    requests.push_back({feedAddress(services[i]), "GET", {}, std::nullopt, kFeedTimeout});
    fed.push_back(i);
  }
  std::vector<HttpJSONAnswer> answers = httpJSONAll(requests);
  std::vector<std::optional<json>> documents(services.size());
  for (size_t r = 0; r < fed.size() && r < answers.size(); ++r) {
    HttpJSONAnswer& answer = answers[r];
    if (answer.status == 200 && answer.body && answer.body->is_object()) {
      documents[fed[r]] = std::move(answer.body);
    }
  }

  for (std::thread& thread : threads) thread.join();

  std::vector<Beacon> beacons;
  beacons.reserve(services.size());
  for (size_t i = 0; i < services.size(); ++i) {
    Beacon base = statusStar(services[i], [&](const std::string&) { return documents[i]; });
    beacons.push_back(merge(base, checks[i]));
  }
  return beacons;
}

std::vector<Service> skyServices(const Settings& settings, const StarContext& context) {
  std::vector<Service> services = starServices(settings, claudeConnections(context.home),
                                               context.accounts, context.projectServices);
  std::optional<json> stored = context.store.get(kUserPagesKey);
  for (Service& page : userPageServices(userPages(stored ? *stored : json()))) {
    services.push_back(std::move(page));
  }
  return services;
}

std::vector<Beacon> stars(const Settings& settings, const StarContext& context) {
  std::optional<json> chosen = context.store.get(kComponentFiltersKey);
  return starsFor(componentFilters(feedOverrides(skyServices(settings, context), context.store),
                                   chosen ? *chosen : json()),
                  context);
}

std::set<std::string> rememberedAlerts(const json& value) {
  std::set<std::string> keys;
  if (!value.is_array()) return keys;
  for (const json& element : value) {
    if (element.is_string()) keys.insert(element.get<std::string>());
  }
  return keys;
}

void alertBrokenStars(const std::vector<Beacon>& beacons, const Settings& settings,
                      const StarContext& context) {
  StarAlerts alerts;
  StarAlertRules rules;
  std::vector<FollowAlert> follows;
  // What is announced must be remembered first, in the same write as the streaks and the
  // followed stars: a store that cannot be written would otherwise announce the same stars
  // again on every run.
  const double now = nowSeconds();
  bool stored = context.store.modify([&](json& object) {
    auto value = [&](const char* key) {
      auto it = object.find(key);
      return it == object.end() ? json() : *it;
    };
    rules = starAlertRules(object);
    alerts = judgeStars(beacons, rememberedAlerts(value(kStarAlertsKey)), value(kStarStreaksKey),
                        rules, now);
    object[kStarAlertsKey] = std::vector<std::string>(alerts.current.begin(), alerts.current.end());
    // Streaks are kept only when the rules need them.
    if (!rules.plain() && !alerts.streaks.empty()) {
      object[kStarStreaksKey] = alerts.streaks;
    } else {
      object.erase(kStarStreaksKey);
    }
    if (object.contains(kFollowedStarsKey)) {
      std::vector<FollowedStar> followed = followedStars(value(kFollowedStarsKey));
      follows = followAlerts(beacons, followed);
      if (followed.empty()) {
        object.erase(kFollowedStarsKey);
      } else {
        object[kFollowedStarsKey] = followedStarsValue(followed);
      }
    }
  });
  if (!stored) return;

  // A click opens the sky at the first star of its light.
  auto firstStar = [&](Light light) {
    for (const Beacon& beacon : beacons) {
      if (beacon.light == light) return starTarget(beacon.id);
    }
    return std::string();
  };
  const AlertStyle broken{platform::Urgency::kCritical, tide_texts::kStarCategory,
                          firstStar(Light::kBroken), true};
  const AlertStyle warn{platform::Urgency::kNormal, tide_texts::kStarWarnCategory,
                        firstStar(Light::kWarn), true};
  const AlertStyle back{platform::Urgency::kNormal, tide_texts::kStarBackCategory, "", false};
  auto send = [&](const std::vector<std::string>& lines, std::string_view one,
                  std::string_view many, const AlertStyle& style) {
    if (lines.empty()) return;
    std::string title =
        lines.size() == 1 ? std::string(one) : fill(many, {std::to_string(lines.size())});
    std::string body;
    for (size_t i = 0; i < lines.size() && i < kAlertLines; ++i) {
      body += (i > 0 ? "\n" : "") + lines[i];
    }
    deliver(title, body, settings, nullptr, context.home, style);
  };
  send(alerts.brokenLines, texts::kOneStarBroke, texts::kStarsBroke, broken);
  send(alerts.warnLines, texts::kOneStarToLookAt, texts::kStarsToLookAt, warn);
  if (alerts.recovered.size() == 1) {
    const auto& [name, downFor] = alerts.recovered.front();
    deliver(fill(texts::kStarBackTitle, {name}), fill(texts::kStarBackBody, {downFor}), settings,
            nullptr, context.home, back);
  } else if (!alerts.recovered.empty()) {
    std::vector<std::string> lines;
    for (const auto& [name, downFor] : alerts.recovered) {
      lines.push_back(fill(texts::kStarBackLine, {name, downFor}));
    }
    send(lines, "", texts::kStarsBackTitle, back);
  }
  for (const FollowAlert& follow : follows) {
    deliver(follow.title, follow.body, settings, nullptr, context.home,
            {platform::Urgency::kNormal, tide_texts::kStarWarnCategory, "", false});
  }
}

}  // namespace zirta
