// Stars: the state of one watched thing (a service's status page, the user's CI or deployments,
// a connected account) as a light with an Italian summary and detail rows. Every producer of star
// state returns a Beacon; merge folds a project or account check into a status-page beacon.
// Plain values and pure functions; thread-safe.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zirta {

// Declared in this order; the stored text of each is its lower-case name.
enum class Light { kOk, kWarn, kBroken, kOff, kQuiet };

// "ok", "warn", "broken", "off", "quiet".
std::string_view lightValue(Light light);
// The light whose stored text is exactly `text`; nothing for any other text ("OK", "").
std::optional<Light> lightFrom(std::string_view text);
// Severity: off 0, quiet 1, ok 2, warn 3, broken 4 (not the declaration order).
int rank(Light light);

// A detail row. By convention an object of "titolo", "stato", "luce" (a light's text), "quando"
// and "link", deployment rows also "deploy" and "errore"; any key may be missing and then reads
// as the empty string.
using BeaconItem = nlohmann::json;

struct Beacon {
  std::string id;    // a catalog service id: "github", "claude", ...
  std::string name;  // display name
  Light light = Light::kOff;
  std::string summary;  // one Italian line
  std::vector<BeaconItem> items;
  std::string link;                      // where the star leads; may be empty
  std::optional<nlohmann::json> metric;  // an account's headline number, when it has one

  // The dictionary form: "id", "nome", "luce", "riassunto", "voci", "link", and "metrica" only
  // when there is a metric (an empty metric is an empty object, never null).
  nlohmann::json json() const;

  bool operator==(const Beacon&) const = default;
};

// `base` (a status page) with `extra` (the check of the user's projects or account on that
// service). Without `extra`, or when it is off, `base` unchanged; otherwise base's id, name and
// link, the more severe light, extra's rows before base's, extra's metric, and the summary that
// tells most: a failing extra's, then a failing base's, then "tutto funziona · " and extra's over
// a working base, else extra's.
Beacon merge(const Beacon& base, const std::optional<Beacon>& extra);

// The text of an item's `key` when it is a string, else the empty string.
std::string itemText(const BeaconItem& item, const char* key);

}  // namespace zirta
