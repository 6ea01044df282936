// The two cache files the scene and the background agent share in our cache folder
// (~/.cache/orlea-zirta, platform::OwnPlaces::cache): "zirta.json", the last scan as the scene
// shows it (the payload), and "stelle.json", the last list of stars. Each carries the time it was
// written
// ("salvata") so a reader can tell whether it is fresh enough. Written compactly and atomically,
// never creating the folder (a failed write is ignored); read leniently: anything missing,
// malformed, of another type or written "later than now" (a clock once wrong) reads as no cache.
// The readers have pure twins over the file's text for tests and fuzzing. Thread-safe: two
// writers race and the later rename wins.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/core/clock.h"
#include "zirta/core/debt.h"
#include "zirta/platform/home.h"
#include "zirta/stars/beacon.h"

namespace zirta {

// A payload younger than this is used whatever the sources did since; an older one only while
// its source signature is still the current one.
inline constexpr double kPayloadTrustedAge = 900;
// The star file is used while younger than this.
inline constexpr double kStarsFileAge = 1800;

std::filesystem::path zirtaCachePath(const std::filesystem::path& home = platform::home());
std::filesystem::path starsCachePath(const std::filesystem::path& home = platform::home());

// What the payload tells beside the scan itself.
struct PayloadFacts {
  std::set<std::string> kept;  // the keys of the stored list "tenuti"
  bool model = false;          // the chosen agent can answer
  double savedAt = 0;          // "salvata", seconds since 1970
  std::string signature;       // the source signature at the time of writing
};

// The payload object of `scan`: "elenco" (one object per debt, in order, with "key", "canale",
// "chi", "testo", "eta", "ore", "domanda", "nonLetti", "handle", "tenuto", "link", "onda",
// "cosa", "bozza"), "chiuse", "lette", "problemi", "modello", "accesso" (false when a problem
// asks for full disk access), "salvata" and "firma". Hours are counted at facts.savedAt.
nlohmann::json payloadObject(const Scan& scan, const PayloadFacts& facts);

// The payload of `scan` with the facts of `home` now (the stored "tenuti", the stored settings'
// agent, the source signature), written to zirta.json; a failed write is ignored.
nlohmann::json zirtaPayload(const Scan& scan, const std::filesystem::path& home = platform::home());

// The payload of a zirta.json `text` read at `now`: nothing unless it is an object with a
// number "salvata" not later than `now`; from kPayloadTrustedAge seconds on, its "firma" must
// also be the text `signature`. Each "elenco" entry gets "ore" advanced by the file's age and
// "eta" to match ("elenco" holding anything but objects reads as empty), and "daCache" is true.
std::optional<nlohmann::json> zirtaCacheFrom(std::string_view text, double now,
                                             std::string_view signature);
// The same over `home`'s file and current source signature.
std::optional<nlohmann::json> loadZirtaCache(const std::filesystem::path& home = platform::home(),
                                             double now = nowSeconds());

// Writes {"salvata": now, "stelle": stars} to stelle.json (a failed write is ignored) and gives
// `stars` back. `stars` is a list of star objects.
nlohmann::json saveStarsList(const nlohmann::json& stars,
                             const std::filesystem::path& home = platform::home(),
                             double now = nowSeconds());
// Records `beacons` in the star history, then gives their star objects, in order, saved as
// saveStarsList does.
nlohmann::json saveStarsCache(const std::vector<Beacon>& beacons,
                              const std::filesystem::path& home = platform::home(),
                              double now = nowSeconds());

// The list of star objects of a stelle.json `text` read at `now`: nothing unless it is an
// object with a number "salvata" younger than kStarsFileAge seconds and not later than `now`,
// and a list of objects "stelle".
std::optional<nlohmann::json> starsCacheFrom(std::string_view text, double now);
std::optional<nlohmann::json> loadStarsCache(const std::filesystem::path& home = platform::home(),
                                             double now = nowSeconds());

}  // namespace zirta
