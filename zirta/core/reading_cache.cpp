/*
 * Keeps the model's readings of messages in one JSON file and failed attempts in another. Each
 * home gets one ReadingCache from a process-wide registry. Its public calls take the object's
 * lock; load() decodes the file or reuses the memo tied to the file's modification time, and
 * record() rewrites the whole file through save(), which keeps only the newest keys and drops the
 * memo. Failures are a separate map of key to seconds, pruned only when a new failure is written.
 */
#include "zirta/core/reading_cache.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "zirta/core/json_text.h"
#include "zirta/platform/files.h"
#include "zirta/platform/home.h"

namespace zirta {

namespace {

// A missing file is dated in the most distant past, so it memoises like any other state.
constexpr double kDistantPast = -std::numeric_limits<double>::max();

double fileDate(const std::filesystem::path& path) {
  return platform::modificationTime(path).value_or(kDistantPast);
}

std::optional<Reading> readingFrom(const json& v) {
  if (!v.is_object()) return std::nullopt;
  auto b = [&](const char* k) { return v.contains(k) && v[k].is_boolean(); };
  auto s = [&](const char* k) { return v.contains(k) && v[k].is_string(); };
  // All four keys must be present with these JSON types; any other keys are ignored.
  if (!b("chiede") || !b("urgente") || !s("cosa") || !s("bozza")) return std::nullopt;
  return Reading{v["chiede"].get<bool>(), v["urgente"].get<bool>(), v["cosa"].get<std::string>(),
                 v["bozza"].get<std::string>()};
}

json readingJSON(const Reading& r) {
  return {{"chiede", r.chiede}, {"urgente", r.urgente}, {"cosa", r.cosa}, {"bozza", r.bozza}};
}

// The whole seconds of a key's date ("channel|who|seconds|unread"); who may hold "|".
double keyDate(const std::string& key) {
  // Takes the field between the last two '|', and strtod stops at the next '|':
  // "Messaggi|Anna|1000|1" gives 1000. A key with fewer than two '|' dates to 0, and the check on
  // last == 0 keeps last - 1 from wrapping.
  size_t last = key.rfind('|');
  if (last == std::string::npos || last == 0) return 0;
  size_t before = key.rfind('|', last - 1);
  if (before == std::string::npos) return 0;
  return std::strtod(key.c_str() + before + 1, nullptr);
}

}  // namespace

ReadingMap parseReadings(std::string_view text) {
  ReadingMap result;
  auto parsed = parseJSON(text);
  if (!parsed || !parsed->is_object()) return result;
  for (const auto& [key, value] : parsed->items()) {
    auto reading = readingFrom(value);
    if (!reading) return {};  // one bad entry spoils the whole file
    result.emplace(key, std::move(*reading));
  }
  return result;
}

ReadingCache& ReadingCache::of(const std::filesystem::path& home) {
  static std::mutex registryLock;
  static std::map<std::filesystem::path, std::unique_ptr<ReadingCache>> registry;
  std::lock_guard guard(registryLock);
  // operator[] makes an empty slot the first time a home is seen; slots are never removed, so the
  // returned reference stays valid until exit.
  auto& slot = registry[home];
  if (!slot) slot.reset(new ReadingCache(home));
  return *slot;
}

ReadingCache::ReadingCache(const std::filesystem::path& home)
    : cachePath_(platform::orleaFolder(home) / "letture.json"),
      failedPath_(platform::orleaFolder(home) / "letture-fallite.json") {}

ReadingMap ReadingCache::load() {
  double current = fileDate(cachePath_);
  // If the file has the same modification time as at the last decode, the memoised map is returned
  // as a copy and the file is not read.
  if (memo_ && memo_->first == current) return memo_->second;
  ReadingMap result;
  if (auto text = platform::readFile(cachePath_)) result = parseReadings(*text);
  memo_.emplace(current, result);
  return result;
}

void ReadingCache::save(const ReadingMap& map) {
  std::vector<const std::pair<const std::string, Reading>*> entries;
  for (const auto& entry : map) entries.push_back(&entry);
  // Over the limit, entries are sorted newest first by the seconds field of their keys;
  // stable_sort keeps key order among equal dates, so ties are cut by key.
  if (entries.size() > kReadingCacheLimit) {
    // Keep the readings of the newest messages: an old conversation's reading is the least
    // likely to be looked up again.
    std::stable_sort(entries.begin(), entries.end(),
                     [](auto* a, auto* b) { return keyDate(a->first) > keyDate(b->first); });
    // For example, 401 entries after a record lose the one with the oldest date.
    entries.resize(kReadingCacheLimit);
  }
  json object = json::object();
  for (auto* e : entries) object[e->first] = readingJSON(e->second);
  platform::writeFileAtomically(cachePath_, compactJSON(object));
  // With the memo cleared, the next load decodes the new file even if its modification time equals
  // the old one.
  memo_.reset();
}

std::optional<Reading> ReadingCache::find(const std::string& key) {
  std::lock_guard guard(lock_);
  ReadingMap map = load();
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

ReadingMap ReadingCache::all() {
  std::lock_guard guard(lock_);
  return load();
}

void ReadingCache::record(const std::string& key, const Reading& reading) {
  std::lock_guard guard(lock_);
  ReadingMap map = load();
  map[key] = reading;
  save(map);
}

// Takes no lock of its own; markFailed calls it while holding lock_. A single value that is not a
// number empties the whole result.
std::map<std::string, double> ReadingCache::failures() {
  std::map<std::string, double> out;
  auto text = platform::readFile(failedPath_);
  if (!text) return out;
  auto parsed = parseJSON(*text);
  if (!parsed || !parsed->is_object()) return out;
  for (const auto& [key, value] : parsed->items()) {
    if (!value.is_number()) return {};
    out[key] = value.get<double>();
  }
  return out;
}

void ReadingCache::markFailed(const std::string& engine, const std::string& key, double now) {
  std::lock_guard guard(lock_);
  std::map<std::string, double> failed = failures();
  // Drops entries at least 86400 seconds older than `now`: one 25 hours old goes, one 5 hours old
  // stays.
  std::erase_if(failed, [now](const auto& e) { return e.second <= now - 86400; });
  failed[engine + "|" + key] = now;
  platform::writeFileAtomically(failedPath_, compactJSON(json(failed)));
}

Debt readWithModel(Debt debt, ReadingCache& cache) {
  if (auto reading = cache.find(debt.key())) {
    debt.asksWhat = reading->cosa;
    debt.draft = reading->bozza;
  }
  return debt;
}

bool modelSaysNothingAsked(const Debt& debt, ReadingCache& cache) {
  // The cache is consulted only when the text rules found no question; a missing reading gives
  // false.
  if (debt.asks) return false;
  auto reading = cache.find(debt.key());
  return reading && !reading->chiede;
}

}  // namespace zirta
