// The model's readings of waiting messages, kept between runs in "letture.json" of our data
// folder (~/.local/share/orlea-zirta; key: Debt::key), and the failed attempts in
// "letture-fallite.json". Shared by every process; files are replaced atomically. Within a
// process one lock per home serialises every read-modify-write; lookups reuse the decoded file
// until its modification time changes. Thread-safe.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "zirta/core/debt.h"

namespace zirta {

// A message's reading: does it ask, is it urgent, what it asks, a drafted reply.
struct Reading {
  bool chiede = false;
  bool urgente = false;
  std::string cosa;
  std::string bozza;
  bool operator==(const Reading&) const = default;
};

// At most this many readings survive a save.
inline constexpr size_t kReadingCacheLimit = 400;

using ReadingMap = std::map<std::string, Reading>;

// The readings of a cache file's text; empty when it is not a JSON object of readings or any
// entry lacks one of the four keys.
ReadingMap parseReadings(std::string_view text);

class ReadingCache {
 public:
  // The cache of `home`'s files; one object per home for the life of the process.
  static ReadingCache& of(const std::filesystem::path& home);

  // The reading stored for `key`, if any.
  std::optional<Reading> find(const std::string& key);
  // Stores one reading (load, set, save under the lock).
  void record(const std::string& key, const Reading& reading);
  // Every reading; empty when the file is missing or any entry is malformed.
  ReadingMap all();

  // Records a failed attempt "{engine}|{key}" now, pruning failures a day old or older.
  void markFailed(const std::string& engine, const std::string& key, double now);
  // The failed attempts: "{engine}|{key}" → seconds since 1970. Not pruned.
  std::map<std::string, double> failures();

  const std::filesystem::path& cachePath() const { return cachePath_; }
  const std::filesystem::path& failedPath() const { return failedPath_; }

 private:
  explicit ReadingCache(const std::filesystem::path& home);
  ReadingMap load();                 // callers hold lock_
  void save(const ReadingMap& map);  // callers hold lock_

  std::filesystem::path cachePath_;
  std::filesystem::path failedPath_;
  std::mutex lock_;
  std::optional<std::pair<double, ReadingMap>> memo_;
};

// The debt with `asksWhat` and `draft` taken from its reading (even when empty), if it has one.
Debt readWithModel(Debt debt, ReadingCache& cache);

// A debt the text rules did not see asking, that the model read as not asking.
bool modelSaysNothingAsked(const Debt& debt, ReadingCache& cache);

}  // namespace zirta
