/*
 * Maps each Light to its stored text and its severity rank through one table indexed by the enum's
 * value, and turns a Beacon into its Italian-keyed JSON form. merge combines a status-page beacon
 * with the check of the user's projects or account: it keeps the more severe light, picks the
 * summary that says most, puts the extra's rows first and keeps only the extra's metric.
 */
#include "zirta/stars/beacon.h"

#include <array>

#include "zirta/stars/texts.h"

namespace zirta {

namespace texts = star_texts;

namespace {

struct LightRow {
  Light light;
  std::string_view value;
  int rank;
};

// Rows must stay in the enum's declaration order, because row indexes this table by the enum's
// integer value. Ranks follow severity instead: off 0 and quiet 1 sit below ok.
constexpr std::array<LightRow, 5> kLights = {{
    {Light::kOk, "ok", 2},
    {Light::kWarn, "warn", 3},
    {Light::kBroken, "broken", 4},
    {Light::kOff, "off", 0},
    {Light::kQuiet, "quiet", 1},
}};

const LightRow& row(Light light) { return kLights[static_cast<size_t>(light)]; }

}  // namespace

std::string_view lightValue(Light light) { return row(light).value; }

// An exact, case-sensitive comparison against each stored text, so "OK" or "broken " gives
// nothing.
std::optional<Light> lightFrom(std::string_view text) {
  for (const LightRow& r : kLights) {
    if (r.value == text) return r.light;
  }
  return std::nullopt;
}

int rank(Light light) { return row(light).rank; }

nlohmann::json Beacon::json() const {
  nlohmann::json out = {{"id", id},
                        {"nome", name},
                        {"luce", lightValue(light)},
                        {"riassunto", summary},
                        {"voci", nlohmann::json::array()},
                        {"link", link}};
  // "voci" starts as an empty array, so a beacon with no items still serializes as [] and not
  // null.
  for (const BeaconItem& item : items) out["voci"].push_back(item);
  // nlohmann's json{} is null: an empty metric must still be an object.
  if (metric) out["metrica"] = metric->is_null() ? nlohmann::json::object() : *metric;
  return out;
}

Beacon merge(const Beacon& base, const std::optional<Beacon>& extra) {
  // An off extra is ignored whole, metric included.
  if (!extra || extra->light == Light::kOff) return base;
  Beacon out;
  out.id = base.id;
  out.name = base.name;
  out.link = base.link;
  // On equal rank base's light is kept. For example, base warn (3) with extra ok (2) stays warn.
  out.light = rank(extra->light) > rank(base.light) ? extra->light : base.light;

  auto failing = [](Light light) { return light == Light::kBroken || light == Light::kWarn; };
  if (failing(extra->light)) {
    out.summary = extra->summary;
  } else if (failing(base.light)) {
    out.summary = base.summary;
  } else if (base.light == Light::kOk) {
    // Both sides are ok here; base off or quiet falls to the last branch.
    out.summary = std::string(texts::kAllWorkingPrefix) + extra->summary;
  } else {
    out.summary = extra->summary;
  }

  out.items = extra->items;
  out.items.insert(out.items.end(), base.items.begin(), base.items.end());
  // Base's metric is dropped even when extra has none.
  out.metric = extra->metric;
  return out;
}

std::string itemText(const BeaconItem& item, const char* key) {
  // A non-object item, a missing key or a non-string value all give the empty string.
  if (!item.is_object()) return "";
  auto it = item.find(key);
  return it != item.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace zirta
