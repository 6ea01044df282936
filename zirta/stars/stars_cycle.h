// The stars cycle: the state of every star the user sees, each service's status page merged
// with the check of the user's own projects or account there, and the alert of stars that newly
// broke. Project checks are kept for an hour in the preference store ("progetto-{id}"); the
// keys of what was broken at the last alert in "stelleAvvisate". Thread-safe: cache writes are
// serialised by one lock, two cycles at once may both compute an entry and the later write wins.
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zirta/core/clock.h"
#include "zirta/core/settings.h"
#include "zirta/platform/command_runner.h"
#include "zirta/platform/home.h"
#include "zirta/platform/preferences.h"
#include "zirta/stars/beacon.h"
#include "zirta/stars/catalog.h"

namespace zirta {

// The check of a connected account: the account's star, or nothing when there is no connector
// or no token for the id, or the check gave nothing.
using AccountCheck = std::function<std::optional<Beacon>(const std::string& id)>;

// Where a cycle reads and keeps what it needs. The defaults are the user's own.
struct StarContext {
  std::filesystem::path home = platform::home();
  platform::Preferences store = platform::Preferences::standard();
  std::optional<std::string> gh = platform::ghPath();
  std::optional<std::string> vercel = platform::vercelPath();
  // The ids of the connected accounts and their check; none until accounts can be connected.
  std::set<std::string> accounts;
  AccountCheck accountCheck;
  // The service ids the user's local projects use.
  std::set<std::string> projectServices;
};

// Preference keys.
inline constexpr const char* kStarAlertsKey = "stelleAvvisate";
inline constexpr const char* kProjectCheckKeyPrefix = "progetto-";
// How long a project check is kept, in seconds.
inline constexpr double kProjectCheckLifetime = 3600;

// The services the sky shows: starServices over the home's Claude files, the accounts and the
// project services, then the status pages the user added ("stellePersonali").
std::vector<Service> skyServices(const Settings& settings, const StarContext& context);

// One beacon per shown service (starServices over the home's Claude files, the accounts and the
// project services, with the feeds of "stelleFonti"), in catalog order.
std::vector<Beacon> stars(const Settings& settings, const StarContext& context = {});

// One beacon per service, in order: all status feeds are read at once, and each project check
// (for "github", "vercel" and the connected accounts) runs on a thread of its own meanwhile.
std::vector<Beacon> starsFor(const std::vector<Service>& services, const StarContext& context);

// The check of the user's projects or account at service `id`: the cached one when it is younger
// than an hour at `now`, otherwise computed (the account's check, else the gh or vercel tool for
// "github" and "vercel") and cached, off results included. Nothing, and nothing cached, for any
// other id without an account check.
std::optional<Beacon> cachedProjectCheck(const std::string& id, const StarContext& context = {},
                                         double now = nowSeconds());

// The stored form of a check made at `now`: "t", "luce", "riassunto", "voci" (every item value
// that is text kept, numbers and booleans as decimal text, the rest dropped), and "metrica" when
// the beacon has one (its text and number values).
nlohmann::json projectCheckEntry(const Beacon& beacon, double now);
// The beacon of a stored entry for `id`, when it is fresh at `now`: "t" a number not later than
// `now` and less than an hour before it, "luce" a light's text. Nothing otherwise.
std::optional<Beacon> freshProjectCheck(const nlohmann::json& entry, const std::string& id,
                                        double now);

// Notifies, through deliver, the broken stars and rows of `beacons` that were not broken at the
// last alert, and remembers all that is broken now under "stelleAvvisate".
void alertBrokenStars(const std::vector<Beacon>& beacons, const Settings& settings,
                      const StarContext& context = {});

// The keys remembered under "stelleAvvisate" (its text elements; nothing else counts).
std::set<std::string> rememberedAlerts(const nlohmann::json& value);

}  // namespace zirta
