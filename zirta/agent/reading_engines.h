// Filling the reading cache: the chosen engine (Claude Code, or the on-device model served on
// loopback) reads the last message of each waiting conversation that has no reading yet, within
// a time budget, and the answer is kept in "letture.json"; a failed attempt is kept in
// "letture-fallite.json" and not retried with the same engine for six hours. Only one process
// reads at a time ("letture.lock", an advisory lock): any other returns at once. Blocking;
// thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "zirta/core/debt.h"
#include "zirta/core/reading_cache.h"
#include "zirta/core/settings.h"
#include "zirta/platform/home.h"

namespace zirta {

// At most this many messages are read through Claude Code per call.
inline constexpr size_t kClaudeReadingsPerCall = 6;
// A message whose reading failed with the current engine less than this many seconds ago is
// not tried again.
inline constexpr double kReadingRetryAfter = 21600;
// Seconds the caller of the on-device engine waits beyond its budget for the last answer.
inline constexpr double kOnDeviceGrace = 30;

// How far a call has got, for showing progress.
struct ReadingProgress {
  size_t done = 0;   // messages tried so far, read or failed
  size_t total = 0;  // messages this call means to try
  // After it no new message is started.
  std::chrono::steady_clock::time_point deadline;
};

struct ReadingOptions {
  // Called on the calling thread once the messages to read are known, and after each one.
  std::function<void(const ReadingProgress&)> progress;
  // How long past the budget an on-device answer may still arrive before it counts as failed.
  double onDeviceGrace = kOnDeviceGrace;
};

// What one call did.
struct ReadingRound {
  std::string engine;  // "apple" or "claude"
  bool busy = false;   // another reader held the lock: nothing was read
  size_t read = 0;     // readings stored
  size_t failed = 0;   // failures recorded
};

// Reads, within `budgetSeconds`, the debts of `debts` (in their order) that have no reading in
// `home`'s cache and no recent failure with the engine chosen from `settings`. Claude Code reads
// at most six per call; the on-device model reads while the budget lasts and, when the local
// model server does not answer its model list, reads nothing and records nothing. No new message
// is started after the budget; the call returns at the latest when the running message ends
// (Claude Code: at most 90 seconds; on-device: at most `options.onDeviceGrace` past the budget).
ReadingRound fillModelCache(const std::vector<Debt>& debts, double budgetSeconds,
                            const Settings& settings,
                            const std::filesystem::path& home = platform::home(),
                            const ReadingOptions& options = {});

// The reading in a Claude Code answer: the JSON object from its first "{" to its last "}".
// "chiede" is true unless it is the boolean false, "urgente" false unless the boolean true,
// "cosa" and "bozza" the trimmed strings or empty. Nothing when there is no such object.
std::optional<Reading> readingFromClaudeAnswer(const std::string& answer);

// The reading in the on-device model's answer: an object carrying the four properties with their
// types ("chiedeRisposta" and "urgente" booleans, "cosaChiede" and "bozza" texts, trimmed);
// surrounding text, as some servers add despite the schema, is ignored. Nothing otherwise.
std::optional<Reading> readingFromModelAnswer(const std::string& answer);

// The JSON schema the on-device model's answer must follow: an object with the four reading
// properties, their types and descriptions, all required, nothing else.
nlohmann::ordered_json modelReadingSchema();

}  // namespace zirta
