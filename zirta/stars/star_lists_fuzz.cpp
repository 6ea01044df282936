// Feeds arbitrary JSON to the readers of the stars' stored lists and memories, which a person may
// edit by hand: the added status pages, the followed stars, the alert rules and the streaks, then
// judges a cycle of stars with what was read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/core/json_text.h"
#include "zirta/stars/star_history.h"
#include "zirta/stars/star_watch.h"
#include "zirta/stars/user_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<nlohmann::json> value = zirta::parseJSON(text);
  if (!value) return 0;
  zirta::userPageServices(zirta::userPages(*value));
  std::vector<zirta::FollowedStar> followed = zirta::followedStars(*value);
  std::vector<zirta::Beacon> beacons = {
      {"a", "A", zirta::Light::kBroken, "guasto in corso", {}, ""},
      {"b", "B", zirta::Light::kWarn, "qualche rallentamento", {}, ""},
      {"c", "C", zirta::Light::kOk, "tutto funziona", {}, ""}};
  zirta::followAlerts(beacons, followed);
  zirta::StarAlertRules rules = zirta::starAlertRules(*value);
  rules.recovery = rules.recovery == 0 ? 1 : rules.recovery;
  zirta::judgeStars(beacons, {}, *value, rules, 1.8e9);
  zirta::fortnightStrip(*value, "a", 1.8e9);
  return 0;
}
