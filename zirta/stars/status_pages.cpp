/*
 * Builds a service's Beacon from its public status feed. statusStar gets the address from
 * feedAddress, fetches it through the injected FeedFetch or fetchJSON, and passes the JSON object
 * to the reader for its StatusSource kind. Each reader sets the light and summary first and then
 * appends rows built by item, so row lights can follow the light already chosen. member and
 * arrayMember turn wrong JSON types into null or an empty array, so odd feeds read as having
 * nothing rather than failing.
 */
#include "zirta/stars/status_pages.h"

#include <array>
#include <utility>

#include "zirta/core/json_text.h"
#include "zirta/stars/http_json.h"
#include "zirta/stars/texts.h"

namespace zirta {

namespace texts = star_texts;

namespace {

using nlohmann::json;

// componentWords scans this table in order. A state not listed, such as operational, gives
// nothing, and stateLight and the row loops treat that as healthy.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kComponentWords = {{
    {"degraded_performance", texts::kComponentSlow},
    {"partial_outage", texts::kComponentPartialOutage},
    {"major_outage", texts::kComponentDown},
    {"full_outage", texts::kComponentDown},
    {"under_maintenance", texts::kComponentMaintenance},
}};

// Rows of a hosted status page stop at this many.
constexpr size_t kMaxItems = 8;
// Incidents listed, at most.
constexpr size_t kMaxIncidents = 3;

// Null when `object` is not an object or lacks `key`. The pointer refers into the caller's
// document.
const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it != object.end() ? &*it : nullptr;
}

// Gives a shared static empty array for a missing or non-array member, so loops need no type
// checks. For example, {"components":"major_outage"} iterates zero times.
const json& arrayMember(const json& object, const char* key) {
  static const json empty = json::array();
  const json* value = member(object, key);
  return value != nullptr && value->is_array() ? *value : empty;
}

BeaconItem item(std::string title, std::string_view state, Light light, std::string link) {
  return json{{"titolo", std::move(title)},
              {"stato", state},
              {"luce", lightValue(light)},
              {"quando", ""},
              {"link", std::move(link)}};
}

// The light of one component or impact state: a component that is down is broken, one that is
// slow, partly down or in maintenance is to look at, any other is fine.
Light stateLight(std::string_view state) {
  if (state == "major_outage" || state == "full_outage") return Light::kBroken;
  return componentWords(state) ? Light::kWarn : Light::kOk;
}

// The light and summary of the chosen components' states alone.
void lightOfChosen(const std::vector<std::string>& states, Beacon& star) {
  // Starts from fine and only raises the light by rank, so the worst chosen state wins in any
  // order and the indicator's verdict is replaced.
  star.light = Light::kOk;
  star.summary = texts::kAllWorking;
  bool slow = false;
  for (const std::string& state : states) {
    Light light = stateLight(state);
    if (rank(light) > rank(star.light)) star.light = light;
    // Only maintenance-caused warnings give the maintenance summary. {under_maintenance,
    // degraded_performance} gives the slowness one.
    slow = slow || (light == Light::kWarn && state != "under_maintenance");
  }
  if (star.light == Light::kBroken) {
    star.summary = texts::kOutage;
  } else if (star.light == Light::kWarn) {
    star.summary = slow ? texts::kSomeSlowness : texts::kMaintenance;
  }
}

void statuspageStar(const json& summary, const std::string& root,
                    const std::set<std::string>& chosen, Beacon& star) {
  // A missing status, a non-object status or a non-text indicator all read as none. An
  // unrecognised text such as major falls to the final outage branch.
  std::string indicator = "none";
  if (const json* status = member(summary, "status"); status != nullptr && status->is_object()) {
    indicator = textOf(*status, "indicator").value_or("none");
  }
  if (indicator == "none") {
    star.light = Light::kOk;
    star.summary = texts::kAllWorking;
  } else if (indicator == "minor") {
    star.light = Light::kWarn;
    star.summary = texts::kSomeSlowness;
  } else if (indicator == "maintenance") {
    star.light = Light::kWarn;
    star.summary = texts::kMaintenance;
  } else if (indicator == "critical") {
    star.light = Light::kBroken;
    star.summary = texts::kCriticalOutage;
  } else {
    star.light = Light::kBroken;
    star.summary = texts::kOutage;
  }

  // Components the user chose: when the page has any of them, they alone make the light and
  // only they are listed.
  std::vector<std::string> chosenStates;
  // A chosen component without a text status adds an empty state, which rates fine but still turns
  // the filter on.
  for (const json& component : arrayMember(summary, "components")) {
    std::optional<std::string> name = textOf(component, "name");
    if (name && chosen.contains(*name)) {
      chosenStates.push_back(textOf(component, "status").value_or(""));
    }
  }
  // With nothing chosen, or no chosen name on the page, the indicator's verdict stands and all
  // components are eligible for rows.
  const bool filtered = !chosenStates.empty();
  if (filtered) lightOfChosen(chosenStates, star);

  const json& incidents = arrayMember(summary, "incidents");
  // Decided after any chosen-component override, so incident rows warn unless the final light is
  // broken.
  Light incidentLight = star.light == Light::kBroken ? Light::kBroken : Light::kWarn;
  // The limit counts raw positions, so non-object entries are skipped but still use up one of the
  // three slots.
  for (size_t i = 0; i < incidents.size() && i < kMaxIncidents; ++i) {
    const json& incident = incidents[i];
    if (!incident.is_object()) continue;
    star.items.push_back(
        item(textOf(incident, "name").value_or(std::string(texts::kUntitledIncident)),
             texts::kOpenIncident, incidentLight, textOf(incident, "shortlink").value_or(root)));
  }

  // Components fill what the incidents leave of eight rows; three incidents leave five. Only
  // states in the word table get a row, so operational components never do.
  for (const json& component : arrayMember(summary, "components")) {
    if (star.items.size() >= kMaxItems) break;
    if (filtered && !chosen.contains(textOf(component, "name").value_or(""))) continue;
    std::optional<std::string> status = textOf(component, "status");
    if (!status) continue;
    std::optional<std::string_view> word = componentWords(*status);
    if (!word) continue;
    // Only major_outage rows are broken; full_outage rows show as warn.
    star.items.push_back(item(textOf(component, "name").value_or(""), *word,
                              *status == "major_outage" ? Light::kBroken : Light::kWarn, root));
  }
}

// Whether an incident.io incident touches one of the chosen components.
bool touchesChosen(const json& incident, const std::set<std::string>& chosen) {
  for (const json& component : arrayMember(incident, "affected_components")) {
    std::optional<std::string> name = textOf(component, "name");
    if (name && chosen.contains(*name)) return true;
  }
  return false;
}

void incidentioStar(const json& summary, const std::string& root,
                    const std::set<std::string>& chosen, Beacon& star) {
  std::vector<const json*> ongoing;
  for (const json& incident : arrayMember(summary, "ongoing_incidents")) {
    // With components chosen, only the incidents that touch them count.
    if (incident.is_object() && (chosen.empty() || touchesChosen(incident, chosen))) {
      ongoing.push_back(&incident);
    }
  }
  // A missing or non-text impact gives an empty string, which matches no word and is not a full
  // outage.
  auto impact = [](const json& incident) {
    return textOf(incident, "current_worst_impact").value_or("");
  };

  if (!ongoing.empty()) {
    bool full = false;
    for (const json* incident : ongoing) full = full || impact(*incident) == "full_outage";
    star.light = full ? Light::kBroken : Light::kWarn;
    star.summary = full ? texts::kOutage : texts::kSomeSlowness;
  } else if (chosen.empty() && !arrayMember(summary, "in_progress_maintenances").empty()) {
    star.light = Light::kWarn;
    star.summary = texts::kMaintenance;
  } else {
    star.light = Light::kOk;
    star.summary = texts::kAllWorking;
  }

  // Here the three-row limit counts only kept incidents, so skipped non-objects use up no slot.
  for (size_t i = 0; i < ongoing.size() && i < kMaxIncidents; ++i) {
    const json& incident = *ongoing[i];
    std::string worst = impact(incident);
    std::string_view state = componentWords(worst).value_or(texts::kOpenIncident);
    star.items.push_back(
        item(textOf(incident, "name").value_or(std::string(texts::kUntitledIncident)), state,
             worst == "full_outage" ? Light::kBroken : Light::kWarn,
             textOf(incident, "url").value_or(root)));
  }
}

void stripeStar(const json& document, Beacon& star) {
  // Exact, case-sensitive match. UP, a non-text value or a missing key all read as slowness, never
  // as down.
  bool up = textOf(document, "UptimeStatus") == "up";
  star.light = up ? Light::kOk : Light::kWarn;
  star.summary = up ? texts::kAllWorking : texts::kSomeSlowness;
}

}  // namespace

std::optional<nlohmann::json> fetchJSON(const std::string& address, double timeout) {
  HttpJSONAnswer answer = httpJSON(address, "GET", {}, std::nullopt, timeout);
  // Any other status, an unparsed body or a non-object body gives nothing, which statusStar shows
  // as unreachable.
  if (answer.status != 200 || !answer.body || !answer.body->is_object()) return std::nullopt;
  return std::move(answer.body);
}

std::string feedAddress(const Service& service) {
  if (!service.status) return "";
  switch (service.status->kind) {
    case StatusSource::Kind::kStatuspage:
      return service.status->address + "/api/v2/summary.json";
    case StatusSource::Kind::kIncidentio:
      return service.status->address + "/api/v1/summary";
    case StatusSource::Kind::kStripe:
      return service.status->address;
  }
  return "";
}

Beacon statusStar(const Service& service, const FeedFetch& fetch) {
  // The quiet, no-feed star is returned unchanged for a service without a status source, before
  // anything is fetched.
  Beacon star{service.id, service.name, Light::kQuiet, std::string(texts::kNoStatusFeed),
              {},         service.link};
  if (!service.status) return star;

  std::string address = feedAddress(service);
  std::optional<json> document = fetch ? fetch(address) : fetchJSON(address);
  // Checked again because an injected fetch may return any JSON.
  if (!document || !document->is_object()) {
    star.light = Light::kOff;
    star.summary = texts::kStatusUnreachable;
    return star;
  }

  // Rows lead to the service's own page, also when the feed is read from a mirror.
  const std::string& root = service.link;
  switch (service.status->kind) {
    case StatusSource::Kind::kStatuspage:
      statuspageStar(*document, root, service.components, star);
      break;
    case StatusSource::Kind::kIncidentio:
      incidentioStar(*document, root, service.components, star);
      break;
    case StatusSource::Kind::kStripe:
      stripeStar(*document, star);
      break;
  }
  return star;
}

std::optional<std::string_view> componentWords(std::string_view status) {
  for (const auto& [word, italian] : kComponentWords) {
    if (word == status) return italian;
  }
  return std::nullopt;
}

}  // namespace zirta
