/*
 * Keeps a JSON array of timed snapshots of every star's light on disk and derives incidents and
 * per-day marks from it. readHistory sorts the file into its snapshots plus a malformed or
 * unreadable flag. recordHistory and forgetStar both read, change and rewrite the file under one
 * mutex shared by the process, and recordHistory also prunes by age and keeps a malformed file
 * aside before writing. incidents walks the snapshots in array order and keeps one open period per
 * star id. fortnightStrip places snapshot times between the local midnights from fortnightDays,
 * and fortnightIncidents filters incidents by the first of them.
 */
#include "zirta/stars/star_history.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "zirta/core/json_text.h"
#include "zirta/core/time_forms.h"
#include "zirta/platform/files.h"

namespace zirta {

namespace {

using nlohmann::json;

constexpr const char* kHistoryFile = "stelle-storia.json";

// A function-local static is built on first use, so any caller in any translation unit gets the
// same fully built mutex.
std::mutex& historyLock() {
  static std::mutex lock;
  return lock;
}

// What the history file holds: its snapshots, and whether it may be written over as it is, must
// be kept aside first, or must be left alone.
struct HistoryFile {
  json snapshots = json::array();
  // Set when the file is too large or is not a JSON array: recordHistory keeps it aside before
  // writing, and forgetStar leaves it untouched.
  bool malformed = false;
  // Set when the read failed for a file that exists; both writers then return without writing.
  bool unreadable = false;
};

// The objects of the top-level array of `text`; nothing when it is not a JSON array.
std::optional<json> snapshotsOf(std::string_view text) {
  std::optional<json> parsed = parseJSON(text);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  json snapshots = json::array();
  for (json& element : *parsed) {
    // Numbers, strings, arrays and nulls are dropped, and the remaining objects keep their order,
    // even ones lacking "t" or "s".
    if (element.is_object()) snapshots.push_back(std::move(element));
  }
  return snapshots;
}

HistoryFile readHistory(const std::filesystem::path& path) {
  HistoryFile file;
  // kNotFound leaves an empty history that may be written. kTooLarge counts as malformed, so an
  // oversize file is kept aside, never silently replaced.
  platform::FileContents contents = platform::readRegularFile(path, platform::kCacheFileLimit);
  switch (contents.status) {
    case platform::FileStatus::kNotFound:
      return file;
    case platform::FileStatus::kFailed:
      file.unreadable = true;
      return file;
    case platform::FileStatus::kTooLarge:
      file.malformed = true;
      return file;
    case platform::FileStatus::kOkay:
      break;
  }
  std::optional<json> snapshots = snapshotsOf(contents.bytes);
  if (snapshots) {
    file.snapshots = std::move(*snapshots);
  } else {
    file.malformed = true;
  }
  return file;
}

// The snapshot's "t" when it is a number.
std::optional<double> snapshotTime(const json& snapshot) {
  auto it = snapshot.find("t");
  // A text time such as "ieri" gives nothing, so callers skip or drop that snapshot.
  if (it == snapshot.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// Only these two lights open or extend an incident; every other text, including unknown ones,
// closes an open one.
bool troubled(const std::string& light) { return light == "broken" || light == "warn"; }

// The local midnights that start each day of the fortnight ending with the day of `now`, and
// the one that ends it: kFortnightDays + 1 moments, in order. Empty when `now` has no local day.
std::vector<double> fortnightDays(double now) {
  std::optional<std::tm> today = localTime(now);
  if (!today) return {};
  std::vector<double> starts;
  // k runs from 13 down to -1, giving 15 midnights; k = -1 is tomorrow's, which closes today's
  // bucket. mktime normalises a tm_mday below 1 into the previous month.
  for (int k = kFortnightDays - 1; k >= -1; --k) {
    std::tm day = *today;
    day.tm_hour = 0;
    day.tm_min = 0;
    day.tm_sec = 0;
    day.tm_mday -= k;
    day.tm_isdst = -1;  // a day across a change of summer time is still one day
    starts.push_back(static_cast<double>(std::mktime(&day)));
  }
  return starts;
}

}  // namespace

std::filesystem::path historyPath(const std::filesystem::path& home) {
  return platform::orleaFolder(home) / kHistoryFile;
}

json historyFrom(std::string_view text) { return snapshotsOf(text).value_or(json::array()); }

json loadHistory(const std::filesystem::path& home) {
  return readHistory(historyPath(home)).snapshots;
}

void recordHistory(const std::vector<Beacon>& beacons, const std::filesystem::path& home,
                   double now) {
  // The lock spans the read and the write, so two recordings in one process cannot both start from
  // the same old file and lose a snapshot.
  std::lock_guard guard(historyLock());
  const std::filesystem::path path = historyPath(home);
  HistoryFile file = readHistory(path);
  // The only record of the stars' past is never replaced unseen.
  if (file.unreadable) return;
  if (!file.snapshots.empty()) {
    std::optional<double> last = snapshotTime(file.snapshots.back());
    // With the last snapshot at 1000, now = 1300 skips, while now = 1600 records, since 600 is not
    // below 600. A last snapshot after `now` never blocks.
    if (last && *last <= now && now - *last < kHistorySpacing) return;
  }
  json lights = json::object();
  // Assigning by key lets a later beacon with the same id replace an earlier one.
  for (const Beacon& beacon : beacons) lights[beacon.id] = lightValue(beacon.light);
  file.snapshots.push_back(json{{"t", now}, {"s", std::move(lights)}});

  json kept = json::array();
  for (json& snapshot : file.snapshots) {
    std::optional<double> t = snapshotTime(snapshot);
    // The window is (now - kHistoryKeep, now]: a snapshot 15 days old or one dated after `now` is
    // dropped, while the new one, with t == now, is always kept.
    if (t && *t > now - kHistoryKeep && *t <= now) kept.push_back(std::move(snapshot));
  }
  // If keeping it aside fails, nothing is written, so the malformed file survives.
  if (file.malformed && !platform::keepAside(path)) return;
  platform::writeFileAtomically(path, compactJSON(kept));
}

void forgetStar(const std::string& id, const std::filesystem::path& home) {
  std::lock_guard guard(historyLock());
  const std::filesystem::path path = historyPath(home);
  HistoryFile file = readHistory(path);
  // A malformed file is refused here too, so forgetting a star never causes one to be kept aside.
  if (file.unreadable || file.malformed) return;
  bool changed = false;
  for (json& snapshot : file.snapshots) {
    auto s = snapshot.find("s");
    // erase comes first in the ||, so the id is removed from every snapshot, not only until the
    // first removal.
    if (s != snapshot.end() && s->is_object()) changed = s->erase(id) > 0 || changed;
  }
  // A file where the id appears nowhere is not rewritten.
  if (changed) platform::writeFileAtomically(path, compactJSON(file.snapshots));
}

json incidents(const json& snapshots) {
  struct Open {
    double start;
    std::string light;
  };
  // Star id to its ongoing incident. The sorted keys make the still-open incidents come out in id
  // order at the end.
  std::map<std::string, Open, std::less<>> open;
  json found = json::array();
  if (!snapshots.is_array()) return found;
  for (const json& snapshot : snapshots) {
    if (!snapshot.is_object()) continue;
    std::optional<double> t = snapshotTime(snapshot);
    if (!t) continue;
    auto s = snapshot.find("s");
    if (s == snapshot.end() || !s->is_object()) continue;
    // One non-text light skips the whole snapshot, so no incident opens or closes at it.
    if (!std::all_of(s->begin(), s->end(), [](const json& v) { return v.is_string(); })) continue;
    for (const auto& [id, value] : s->items()) {
      const std::string& light = value.get_ref<const std::string&>();
      auto it = open.find(id);
      if (troubled(light)) {
        if (it == open.end()) {
          open.emplace(id, Open{*t, light});
        } else if (it->second.light == "warn" && light == "broken") {
          it->second.light = light;
        }
      } else if (it != open.end()) {
        found.push_back(
            json{{"id", id}, {"da", it->second.start}, {"a", *t}, {"luce", it->second.light}});
        open.erase(it);
      }
    }
  }
  for (const auto& [id, entry] : open) {
    found.push_back(json{{"id", id}, {"da", entry.start}, {"a", nullptr}, {"luce", entry.light}});
  }
  // Newest start first. stable_sort keeps, for equal starts, the closed incidents in the order
  // they ended, ahead of the open ones in id order.
  std::stable_sort(found.begin(), found.end(), [](const json& a, const json& b) {
    return a.at("da").get<double>() > b.at("da").get<double>();
  });
  return found;
}

std::string fortnightStrip(const json& snapshots, const std::string& id, double now) {
  const std::vector<double> days = fortnightDays(now);
  // Each day starts at -1, and std::max keeps the highest rank seen. Only the ranks of broken,
  // warn and ok get a symbol; any other mark, including -1, shows "·".
  std::vector<int> worst(kFortnightDays, -1);
  if (days.size() == kFortnightDays + 1 && snapshots.is_array()) {
    for (const json& snapshot : snapshots) {
      if (!snapshot.is_object()) continue;
      std::optional<double> t = snapshotTime(snapshot);
      auto s = snapshot.find("s");
      if (!t || s == snapshot.end() || !s->is_object()) continue;
      auto light = s->find(id);
      if (light == s->end() || !light->is_string()) continue;
      std::optional<Light> value = lightFrom(light->get_ref<const std::string&>());
      if (!value) continue;
      // upper_bound finds the first midnight after t. A t exactly on day 3's midnight lands in
      // index 3. A t before the first midnight, or at or after tomorrow's, is skipped.
      auto day = std::upper_bound(days.begin(), days.end(), *t);
      if (day == days.begin() || day == days.end()) continue;
      int& mark = worst[static_cast<size_t>(day - days.begin() - 1)];
      mark = std::max(mark, rank(*value));
    }
  }
  std::string strip;
  for (int mark : worst) {
    strip += mark == rank(Light::kBroken) ? "◆"
             : mark == rank(Light::kWarn) ? "▲"
             : mark == rank(Light::kOk)   ? "●"
                                          : "·";
  }
  return strip;
}

int fortnightIncidents(const json& snapshots, const std::string& id, double now) {
  const std::vector<double> days = fortnightDays(now);
  // Without a local day no incident is counted.
  if (days.empty()) return 0;
  int count = 0;
  for (const json& incident : incidents(snapshots)) {
    if (incident.at("id") != id) continue;
    const json& end = incident.at("a");
    // An open incident counts, and a closed one counts when it ended after the first midnight of
    // the fortnight. One that ended exactly at that midnight does not.
    if (end.is_null() || end.get<double>() > days.front()) ++count;
  }
  return count;
}

}  // namespace zirta
