// When a star's state is worth a notification: the user's alert rules (how many broken cycles in
// a row before an alert, the notice of an alerted star working again, alerts for stars to look
// at), the streaks of cycles they count, and the stars the user follows until they work again.
// The rules, the streaks ("stelleSerie") and the followed stars ("stelleSeguite") live in the
// preference store, so they survive restarts. Pure functions over values; thread-safe.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "zirta/stars/beacon.h"

namespace zirta {

// Preference keys.
inline constexpr const char* kStarThresholdKey = "stelleSoglia";
inline constexpr const char* kStarRecoveryKey = "stelleRipresa";
inline constexpr const char* kStarWarnAlertsKey = "stelleAvvisaGuardare";
inline constexpr const char* kStarStreaksKey = "stelleSerie";
inline constexpr const char* kFollowedStarsKey = "stelleSeguite";

// The bounds the scene offers for the threshold and the recovery.
inline constexpr int kStarRuleMin = 1;
inline constexpr int kStarRuleMax = 5;

struct StarAlertRules {
  int threshold = 1;     // alerting cycles in a row before a star's alert
  int recovery = 0;      // ok cycles in a row before an alerted star is announced back; 0: never
  bool warnToo = false;  // stars to look at ("warn") alert as well

  // True for the rules that alert as a star first breaks and say nothing more.
  bool plain() const { return threshold == 1 && recovery == 0 && !warnToo; }
};

// The rules stored in the preference object `preferences`: a threshold or a recovery that is not
// a whole number from 1 to 5, or a switch that is not a boolean, counts as unset (the threshold
// 1, no recovery notice, no alerts for warn).
StarAlertRules starAlertRules(const nlohmann::json& preferences);

// What one cycle of stars gives to announce.
struct StarAlerts {
  // The alert keys of every star whose alert is due now (what "stelleAvvisate" remembers).
  std::set<std::string> current;
  // Lines of newly broken stars and rows, then of stars newly to look at, in beacon order.
  std::vector<std::string> brokenLines;
  std::vector<std::string> warnLines;
  // Each alerted star that has worked for the recovery's cycles: its name and how long it was
  // down (downTime), in beacon order.
  std::vector<std::pair<std::string, std::string>> recovered;
  // The streaks to store for the next cycle.
  nlohmann::json streaks = nlohmann::json::object();
};

// Judges the beacons of a cycle made at `now` against the keys announced at the last cycle
// (`remembered`) and the streaks stored then (any malformed part counts as no streak). A star
// whose light alerts (broken; warn too when the rules say so) for `threshold` cycles in a row
// makes its keys: one per broken row "{id}:{titolo}:{link}" or else "{id}:stato" for a broken
// star, "{id}:guardare" for a star to look at; a key not remembered gives a line. With the plain
// rules this is the alert of newly broken stars and nothing else.
StarAlerts judgeStars(const std::vector<Beacon>& beacons, const std::set<std::string>& remembered,
                      const nlohmann::json& streaks, const StarAlertRules& rules, double now);

// A followed star, as stored: its id and the light it had at the last cycle ("" before one).
struct FollowedStar {
  std::string id;
  std::string light;
  bool operator==(const FollowedStar&) const = default;
};

// The followed stars of a stored value: the objects of an array with a text "id" (and "luce"),
// each id once; anything else is left out.
std::vector<FollowedStar> followedStars(const nlohmann::json& value);
nlohmann::json followedStarsValue(const std::vector<FollowedStar>& stars);

// One notification of a followed star.
struct FollowAlert {
  std::string title;
  std::string body;
};

// The alerts of the followed stars in a cycle: a star whose light changed since the last cycle
// gets one; a star that works again gets its last one and is no longer followed (also when it
// already works at the first cycle after it was followed). A star missing from the cycle keeps
// its follow. Gives the alerts and changes `stars` to what is followed next.
std::vector<FollowAlert> followAlerts(const std::vector<Beacon>& beacons,
                                      std::vector<FollowedStar>& stars);

// How long a star was down, for the user: "{m} min" under an hour, "{h} h" or "{h} h {m} min"
// under a day, then "{d} giorni" (or "1 giorno") and the hours. Negative durations read as 0.
std::string downTime(double seconds);

// The Italian word of a light for the user: "funziona", "da guardare", "rossa", "non
// raggiungibile", "in silenzio".
std::string_view lightWord(Light light);

}  // namespace zirta
