/*
 * Builds the scene's payload object from a scan and the home's facts, writes it and the star list
 * as compact JSON files in the own cache folder, and reads both back with age checks. Each writer
 * stamps its file with "salvata", the writing time in seconds. Every reader first passes through
 * savedObject, which refuses anything that is not an object with a numeric "salvata" at or before
 * now. zirtaCacheFrom and starsCacheFrom work on text alone. The load functions add only the file
 * read and, for the payload, the current source signature. A payload read back has each entry's
 * hours moved forward by the file's age, so they still hold at reading time.
 */
#include "zirta/app/scan_payload.h"

#include "zirta/agent/reply_drafting.h"
#include "zirta/core/json_text.h"
#include "zirta/core/settings.h"
#include "zirta/core/stored_lists.h"
#include "zirta/core/time_forms.h"
#include "zirta/platform/files.h"
#include "zirta/platform/preferences.h"
#include "zirta/scan/scan.h"
#include "zirta/sources/signature.h"
#include "zirta/stars/star_history.h"

namespace zirta {

namespace {

using nlohmann::json;

// Part of the problem line of a source that we may not read (on Linux, the file's read
// permission).
constexpr std::string_view kFullDiskAccess = "non ha il permesso di leggerlo";

// The file's object and its "salvata", when it has a number there not later than `now`: a
// time ahead of the clock would keep the file fresh for as long as the clock was wrong.
std::optional<std::pair<json, double>> savedObject(std::string_view text, double now) {
  std::optional<json> parsed = parseJSON(text);
  // A parse failure and a top-level array, string or number all read as no cache, the same as a
  // missing file.
  if (!parsed || !parsed->is_object()) return std::nullopt;
  auto saved = parsed->find("salvata");
  if (saved == parsed->end() || !saved->is_number()) return std::nullopt;
  const double at = saved->get<double>();
  if (!(at <= now)) return std::nullopt;
  return std::pair{std::move(*parsed), at};
}

bool allObjects(const json& list) {
  for (const json& entry : list) {
    // A single non-object entry rejects the whole list. The payload reader then treats "elenco" as
    // empty, and the star reader drops the file.
    if (!entry.is_object()) return false;
  }
  return true;
}

void writeCacheFile(const std::filesystem::path& path, const json& object) {
  // Mode 0644 gives the owner read and write and everyone else read. Folders are not created, so
  // without the cache folder the write fails and callers carry on with the object they already
  // built.
  platform::writeFileAtomically(path, compactJSON(object), 0644, /*createFolders=*/false);
}

}  // namespace

std::filesystem::path zirtaCachePath(const std::filesystem::path& home) {
  return platform::ownPlaces(home).cache / "zirta.json";
}

std::filesystem::path starsCachePath(const std::filesystem::path& home) {
  return platform::ownPlaces(home).cache / "stelle.json";
}

json payloadObject(const Scan& scan, const PayloadFacts& facts) {
  json list = json::array();
  for (const Debt& d : scan.debts) {
    // Hours are measured at facts.savedAt, the same instant written as "salvata", so a reader can
    // later add exactly the file's age to them.
    const double hours = d.hours(facts.savedAt);
    list.push_back({{"key", d.key()},
                    {"canale", d.channel},
                    {"chi", d.who},
                    {"testo", d.text},
                    {"eta", age(hours)},
                    {"ore", hours},
                    {"domanda", d.asks},
                    {"nonLetti", d.unread},
                    {"handle", d.handle},
                    {"tenuto", facts.kept.contains(d.key())},
                    {"link", d.link},
                    {"onda", d.urgent},
                    {"cosa", d.asksWhat},
                    {"bozza", d.draft}});
  }
  // Access stays true unless some problem line contains the read-permission phrase; any number of
  // matching lines gives the same false.
  bool access = true;
  for (const std::string& problem : scan.problems) {
    if (problem.find(kFullDiskAccess) != std::string::npos) access = false;
  }
  return {{"elenco", std::move(list)}, {"chiuse", scan.closed},   {"lette", scan.read},
          {"problemi", scan.problems}, {"modello", facts.model},  {"accesso", access},
          {"salvata", facts.savedAt},  {"firma", facts.signature}};
}

json zirtaPayload(const Scan& scan, const std::filesystem::path& home) {
  const platform::Preferences store(home);
  PayloadFacts facts;
  facts.kept = storedSet(store, kKeptKey);
  facts.model = agentAvailable(Settings::current(store), home);
  ScanContext context(home);
  facts.signature = sourcesSignature(context);
  // The time is taken after the signature is computed, just before the object is built, so
  // "salvata" and every entry's "ore" share one instant.
  facts.savedAt = nowSeconds();
  json payload = payloadObject(scan, facts);
  // The returned payload does not depend on the write succeeding.
  writeCacheFile(zirtaCachePath(home), payload);
  return payload;
}

std::optional<json> zirtaCacheFrom(std::string_view text, double now, std::string_view signature) {
  auto saved = savedObject(text, now);
  if (!saved) return std::nullopt;
  auto& [payload, at] = *saved;
  const double fileAge = now - at;
  // Example: a file written 600 s ago is trusted whatever its "firma" says. At 900 s or more,
  // "firma" must be a string equal to the current signature, or there is no cache.
  if (fileAge >= kPayloadTrustedAge) {
    auto firma = payload.find("firma");
    if (firma == payload.end() || !firma->is_string() || firma->get<std::string>() != signature) {
      return std::nullopt;
    }
  }
  json list = json::array();
  // A missing, non-array or mixed "elenco" becomes an empty list rather than rejecting the file.
  if (auto elenco = payload.find("elenco");
      elenco != payload.end() && elenco->is_array() && allObjects(*elenco)) {
    list = std::move(*elenco);
  }
  for (json& entry : list) {
    auto ore = entry.find("ore");
    const double hours =
        fileAge / 3600 + (ore != entry.end() && ore->is_number() ? ore->get<double>() : 0);
    entry["ore"] = hours;
    entry["eta"] = age(hours);
  }
  payload["elenco"] = std::move(list);
  // Every other top-level key of the file passes through unchanged; only "elenco" is rewritten and
  // "daCache" added.
  payload["daCache"] = true;
  return std::move(payload);
}

std::optional<json> loadZirtaCache(const std::filesystem::path& home, double now) {
  auto text = platform::readFile(zirtaCachePath(home));
  if (!text) return std::nullopt;
  ScanContext context(home);
  // The signature is computed only when the file exists. zirtaCacheFrom looks at it only when the
  // file is 15 minutes old or older.
  return zirtaCacheFrom(*text, now, sourcesSignature(context));
}

json saveStarsList(const json& stars, const std::filesystem::path& home, double now) {
  writeCacheFile(starsCachePath(home), {{"salvata", now}, {"stelle", stars}});
  return stars;
}

json saveStarsCache(const std::vector<Beacon>& beacons, const std::filesystem::path& home,
                    double now) {
  // The history is recorded before the cache write, whether or not that write then succeeds.
  recordHistory(beacons, home, now);
  json list = json::array();
  for (const Beacon& beacon : beacons) list.push_back(beacon.json());
  return saveStarsList(list, home, now);
}

std::optional<json> starsCacheFrom(std::string_view text, double now) {
  auto saved = savedObject(text, now);
  if (!saved) return std::nullopt;
  auto& [object, at] = *saved;
  // The file must be strictly younger: at exactly 1800 seconds it is already stale.
  if (!(now - at < kStarsFileAge)) return std::nullopt;
  auto stars = object.find("stelle");
  // Unlike the payload's "elenco", a bad "stelle" rejects the whole file instead of reading as
  // empty.
  if (stars == object.end() || !stars->is_array() || !allObjects(*stars)) return std::nullopt;
  return std::move(*stars);
}

std::optional<json> loadStarsCache(const std::filesystem::path& home, double now) {
  auto text = platform::readFile(starsCachePath(home));
  if (!text) return std::nullopt;
  return starsCacheFrom(*text, now);
}

}  // namespace zirta
