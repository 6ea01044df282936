// The catalog of the 73 outside services that can be stars, in the order stars are shown
// everywhere, and the choice of the services the user sees: asked for, connected, used by a
// local project, or named among the user's Claude plug-ins and MCP servers, minus the hidden
// ones. The catalog is built once and read-only; every function is thread-safe.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zirta/core/settings.h"
#include "zirta/platform/preferences.h"

namespace zirta {

// How a service's public status feed is read.
struct StatusSource {
  enum class Kind { kStatuspage, kIncidentio, kStripe };
  Kind kind;
  // The status site's root for the hosted status-page and incident.io formats (the documents
  // read are below it); the feed document itself for the Stripe format.
  std::string address;

  bool operator==(const StatusSource&) const = default;
};

struct Service {
  std::string id;    // lower case; also the beacon id and the connector id where one exists
  std::string name;  // display name
  std::string cat;   // "ai", "codice", "dati", "analisi", "vendite", "lavoro", "design",
                     // "comunicazione"
  std::optional<StatusSource> status;  // absent: no readable feed
  std::vector<std::string> names;      // lower-case plug-in or MCP server names meaning "used"
  std::string link;                    // the public status page (Telegram: its web site)
  // The components the user chose ("stelleComponenti"): when one of them is on the page, the
  // light comes from these alone. Empty: the page's own indicator.
  std::set<std::string> components;

  bool operator==(const Service&) const = default;
};

// All 73 services, in display order.
const std::vector<Service>& catalog();

// The lower-cased names of the plug-ins enabled in {home}/.claude/settings.json and of the MCP
// servers in {home}/.claude.json (top level and per project), each cut at its first non-empty
// "@"-separated piece. Missing, unreadable or malformed files contribute nothing.
std::set<std::string> claudeConnections(const std::filesystem::path& home);

// The catalog rows to show, in catalog order: "claude", the ids in settings.extraStars, in
// `accounts` (connected accounts) or in `projectServices` (used by local projects), and every
// row with an alias in `connections`; rows whose id is in settings.hiddenStars never.
std::vector<Service> starServices(const Settings& settings,
                                  const std::set<std::string>& connections,
                                  const std::set<std::string>& accounts,
                                  const std::set<std::string>& projectServices);
// The same with no connected account and no project service.
std::vector<Service> starServices(const Settings& settings,
                                  const std::set<std::string>& connections);

// The preference key of the feed replacements: an object from catalog id to an http or https
// address, used for mirrors and tests.
inline constexpr const char* kFeedSourcesKey = "stelleFonti";
inline constexpr const char* kComponentFiltersKey = "stelleComponenti";
// At most this many components are kept per star, each name at most kMaxComponentName bytes.
inline constexpr size_t kMaxFilterComponents = 50;
inline constexpr size_t kMaxComponentName = 200;

// The component names of a stored array: its non-empty texts of at most kMaxComponentName bytes,
// at most kMaxFilterComponents of them; empty for anything else.
std::set<std::string> chosenComponents(const nlohmann::json& names);

// `services` with the components the user chose for each, from the object stored under
// "stelleComponenti" (service id to an array of component names; other values are ignored).
std::vector<Service> componentFilters(std::vector<Service> services, const nlohmann::json& stored);

// `services` with the feed addresses named in `sources` (the value of "stelleFonti"): the root
// for the status-page and incident.io formats, the document for the Stripe format. Rows without
// a feed stay without one; links never change. Entries that are not http or https addresses, and
// a value that is not an object, are ignored.
std::vector<Service> feedOverrides(std::vector<Service> services, const nlohmann::json& sources);
// The same with the "stelleFonti" of `store`.
std::vector<Service> feedOverrides(std::vector<Service> services,
                                   const platform::Preferences& store);

}  // namespace zirta
