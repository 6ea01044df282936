// A star's streak is one small object under its id in "stelleSerie":
//   "giu"      alerting cycles in a row (0 once it stops alerting),
//   "da"       the moment of the first of them,
//   "avvisata" true from the cycle its alert is due until it is announced back (or stops
//              alerting without a recovery notice asked for),
//   "su"       ok cycles in a row since it stopped alerting, while "avvisata",
//   "tornata"  the moment of the first of them.
// Only stars with something to remember are stored, so the object stays as small as the sky.
#include "zirta/stars/star_watch.h"

#include <cmath>

#include "zirta/core/text_pattern.h"
#include "zirta/stars/texts.h"

namespace zirta {

using nlohmann::json;
namespace texts = star_texts;

namespace {

// The whole number 1 to 5 stored under `key`, if that is what is stored.
std::optional<int> storedRule(const json& preferences, const char* key) {
  if (!preferences.is_object()) return std::nullopt;
  auto it = preferences.find(key);
  // A non-object preference value gives no rule at all, so the caller keeps its default.
  if (it == preferences.end() || !it->is_number()) return std::nullopt;
  double value = it->get<double>();
  // The finiteness check comes first so NaN and infinities never reach the range test. A stored
  // 5.0 passes because it equals its floor and becomes 5; 2.5, 0 and 6 all fail and read as unset.
  if (!std::isfinite(value) || value != std::floor(value) || value < kStarRuleMin ||
      value > kStarRuleMax) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

// Reads a streak counter. A missing key or a non-integer value (a string, or a float like 3.0)
// reads as 0. Negatives clamp to 0 and anything above a million clamps to 1000000, so the cast to
// int and the caller's increment stay in range.
int count(const json& streak, const char* key) {
  auto it = streak.find(key);
  if (it == streak.end() || !it->is_number_integer()) return 0;
  long long value = it->get<long long>();
  return value < 0 ? 0 : value > 1000000 ? 1000000 : static_cast<int>(value);
}

// Reads a stored moment, but only if it is finite and not later than `fallback`; otherwise it
// gives `fallback`. Since "da" is read with the recovery moment as the fallback, a corrupt "da"
// later than "tornata" yields a downtime of 0, never a negative one.
double moment(const json& streak, const char* key, double fallback) {
  auto it = streak.find(key);
  if (it == streak.end() || !it->is_number()) return fallback;
  double value = it->get<double>();
  return std::isfinite(value) && value <= fallback ? value : fallback;
}

}  // namespace

StarAlertRules starAlertRules(const json& preferences) {
  StarAlertRules rules;
  if (auto threshold = storedRule(preferences, kStarThresholdKey)) rules.threshold = *threshold;
  if (auto recovery = storedRule(preferences, kStarRecoveryKey)) rules.recovery = *recovery;
  if (preferences.is_object()) {
    auto it = preferences.find(kStarWarnAlertsKey);
    // The switch is on only for a stored boolean true. Each key is read on its own, so one bad
    // value leaves the others in force.
    rules.warnToo = it != preferences.end() && it->is_boolean() && it->get<bool>();
  }
  return rules;
}

StarAlerts judgeStars(const std::vector<Beacon>& beacons, const std::set<std::string>& remembered,
                      const json& streaks, const StarAlertRules& rules, double now) {
  StarAlerts out;
  for (const Beacon& beacon : beacons) {
    // The stored streak is copied so it can be edited freely. A missing or non-object entry starts
    // out empty, which is what makes a malformed streak count as none.
    json streak = json::object();
    if (streaks.is_object()) {
      auto it = streaks.find(beacon.id);
      if (it != streaks.end() && it->is_object()) streak = *it;
    }
    // A later beacon of the same id (there is none in a cycle) would only repeat the judgement.
    if (out.streaks.contains(beacon.id)) continue;

    const bool broken = beacon.light == Light::kBroken;
    const bool alerting = broken || (rules.warnToo && beacon.light == Light::kWarn);
    int down = count(streak, "giu");
    auto flag = streak.find("avvisata");
    // Only a boolean true counts as announced; a stored 9e9 does not.
    bool alerted = flag != streak.end() && flag->is_boolean() && flag->get<bool>();
    if (alerting) {
      // "da" is written only on the first alerting cycle of a run, so it marks the start of the
      // whole run.
      if (down == 0) streak["da"] = now;
      // The increment happens before the threshold test below. For example, with threshold 3 and a
      // stored "giu" of 2, this cycle makes down 3 and the alert falls due.
      streak["giu"] = ++down;
      // Any ok run in progress toward recovery is void once the star alerts again.
      streak.erase("su");
      streak.erase("tornata");
    } else {
      // Without this, alerting cycles separated by an ok cycle would add up; the test "a working
      // cycle starts the count again" depends on the reset.
      streak.erase("giu");
      // Only an announced star with a recovery count and an ok light moves toward the recovery
      // notice.
      if (alerted && rules.recovery > 0 && beacon.light == Light::kOk) {
        int up = count(streak, "su");
        if (up == 0) streak["tornata"] = now;
        streak["su"] = ++up;
        // Example with recovery 2 and cycles ten minutes apart: broken at t sets "da", broken at
        // t+600, ok at t+1200 sets "tornata", ok at t+1800 reaches 2. The downtime is then t+1200
        // minus t, 1200 s, which reads as "20 min".
        if (up >= rules.recovery) {
          double back = moment(streak, "tornata", now);
          out.recovered.emplace_back(beacon.name, downTime(back - moment(streak, "da", back)));
          // Once announced back, the star is forgotten entirely, and the empty streak is not
          // stored below.
          streak = json::object();
        }
      } else if (alerted && rules.recovery > 0) {
        // Not ok yet (to look at, unreachable): the ok cycles start again.
        streak.erase("su");
        streak.erase("tornata");
      } else {
        // With no recovery notice, or for a star never announced, nothing is worth keeping, so the
        // next break starts a fresh run.
        streak = json::object();
      }
    }

    // This holds on every cycle from the threshold on, not only the first one. The keys go into
    // `current` each time, and `remembered` suppresses the repeated lines.
    if (alerting && down >= rules.threshold) {
      streak["avvisata"] = true;
      auto add = [&](std::string key, std::string line, std::vector<std::string>& lines) {
        if (!remembered.contains(key)) lines.push_back(std::move(line));
        out.current.insert(std::move(key));
      };
      if (broken) {
        bool brokenRows = false;
        for (const BeaconItem& item : beacon.items) {
          // Only rows whose "luce" is the broken light value count. Each row gets its own key
          // built from its title and link, so a newly broken row gives a new line even while the
          // star stays broken.
          if (itemText(item, "luce") != lightValue(Light::kBroken)) continue;
          brokenRows = true;
          std::string title = itemText(item, "titolo");
          add(beacon.id + ":" + title + ":" + itemText(item, "link"),
              fill(texts::kBrokenRowLine, {beacon.name, title, itemText(item, "stato")}),
              out.brokenLines);
        }
        // A broken star with no broken rows falls back to one key for the whole star.
        if (!brokenRows) {
          add(beacon.id + ":stato", fill(texts::kBrokenStarLine, {beacon.name, beacon.summary}),
              out.brokenLines);
        }
      } else {
        // The warn key differs from every broken key, so a star going from warn to broken gives a
        // new line.
        add(beacon.id + ":guardare", fill(texts::kBrokenStarLine, {beacon.name, beacon.summary}),
            out.warnLines);
      }
    }
    // Stars with nothing to remember are left out, so a star that never alerted stores nothing.
    if (!streak.empty()) out.streaks[beacon.id] = std::move(streak);
  }
  return out;
}

std::vector<FollowedStar> followedStars(const json& value) {
  std::vector<FollowedStar> stars;
  // Anything but an array, including a single object, gives no followed stars.
  if (!value.is_array()) return stars;
  std::set<std::string> seen;
  for (const json& element : value) {
    if (!element.is_object()) continue;
    auto id = element.find("id");
    if (id == element.end() || !id->is_string() || id->get<std::string>().empty()) continue;
    // When an id appears more than once, the first entry wins and later duplicates are skipped.
    if (!seen.insert(id->get<std::string>()).second) continue;
    auto light = element.find("luce");
    std::string last =
        light != element.end() && light->is_string() ? light->get<std::string>() : "";
    // A light that lightFrom does not recognise is stored as "", which means the star has not been
    // seen yet.
    stars.push_back({id->get<std::string>(), lightFrom(last) ? last : ""});
  }
  return stars;
}

json followedStarsValue(const std::vector<FollowedStar>& stars) {
  json value = json::array();
  // Writes the form that followedStars reads back, so a write followed by a read gives the same
  // list.
  for (const FollowedStar& star : stars) value.push_back({{"id", star.id}, {"luce", star.light}});
  return value;
}

std::vector<FollowAlert> followAlerts(const std::vector<Beacon>& beacons,
                                      std::vector<FollowedStar>& stars) {
  std::vector<FollowAlert> alerts;
  std::vector<FollowedStar> next;
  for (const FollowedStar& star : stars) {
    const Beacon* beacon = nullptr;
    // Takes the first beacon with a matching id.
    for (const Beacon& b : beacons) {
      if (b.id == star.id) {
        beacon = &b;
        break;
      }
    }
    if (beacon == nullptr) {
      // A star that is absent from this cycle keeps its follow and its last light unchanged.
      next.push_back(star);
      continue;
    }
    const std::string light(lightValue(beacon->light));
    // An ok star always gets the closing alert and is not carried into `next`. This holds even
    // when its stored light is still "".
    if (beacon->light == Light::kOk) {
      alerts.push_back(
          {fill(texts::kFollowedBackTitle, {beacon->name}), std::string(texts::kFollowEnded)});
      continue;
    }
    // On the first cycle the light is only recorded; after that, any change of light gives one
    // alert.
    if (!star.light.empty() && star.light != light) {
      alerts.push_back({fill(texts::kFollowedChangeTitle, {beacon->name, lightWord(beacon->light)}),
                        beacon->summary});
    }
    next.push_back({star.id, light});
  }
  // `stars` is replaced only after the loop, so the loop never reads a vector it is changing.
  stars = std::move(next);
  return alerts;
}

std::string downTime(double seconds) {
  // Durations that are NaN, infinite or negative read as 0, and anything above 1e9 s is capped.
  // With 1e300: 16666667 minutes, then 277777 h 47 min, then 11574 days and 1 h. The minutes are
  // dropped once there are days.
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  if (seconds > 1e9) seconds = 1e9;
  // Rounds to the nearest minute, so 29 s reads as 0 min.
  long long minutes = std::llround(seconds / 60);
  if (minutes < 60) return fill(texts::kMinutes, {std::to_string(minutes)});
  long long hours = minutes / 60;
  minutes %= 60;
  if (hours < 24) {
    return minutes == 0
               ? fill(texts::kHours, {std::to_string(hours)})
               : fill(texts::kHoursMinutes, {std::to_string(hours), std::to_string(minutes)});
  }
  long long days = hours / 24;
  hours %= 24;
  std::string text =
      days == 1 ? std::string(texts::kOneDay) : fill(texts::kDays, {std::to_string(days)});
  return hours == 0 ? text : text + " " + fill(texts::kHours, {std::to_string(hours)});
}

std::string_view lightWord(Light light) {
  switch (light) {
    case Light::kOk:
      return texts::kLightOk;
    case Light::kWarn:
      return texts::kLightWarn;
    case Light::kBroken:
      return texts::kLightBroken;
    case Light::kOff:
      return texts::kLightOff;
    case Light::kQuiet:
      return texts::kLightQuiet;
  }
  // Reached only for a value outside the enum's listed cases.
  return texts::kLightOff;
}

}  // namespace zirta
