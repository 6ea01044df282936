// The scene server's memory of the stars: the last list given to the scene, kept for 300 seconds
// (on the monotonic clock), in front of the star file (30 minutes) and of a fresh computation of
// the stars, which also alerts newly broken stars and rewrites the file. Thread-safe: one lock is
// held for the whole of starsJSON, fresh computation included, so concurrent callers wait for one
// another and share one computation's list.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "zirta/stars/stars_cycle.h"

namespace zirta {

// How long a list given to the scene is reused, in seconds.
inline constexpr double kStarMemoryAge = 300;

class StarMemory {
 public:
  // `context` says where the stars are read and computed: the home (its settings, star file,
  // alerts and projects, whose services are read afresh for each computation), the tools and
  // accounts. `monotonic` gives seconds on a clock that never goes back;
  // by default the steady clock.
  explicit StarMemory(StarContext context = {}, std::function<double()> monotonic = {});

  // The list of star objects for the scene: unless `force`, the list kept in memory when it is
  // younger than kStarMemoryAge, else the star file's when usable (kept in memory from now);
  // otherwise computed afresh with the stored settings, broken stars alerted, the file rewritten
  // and the list kept.
  nlohmann::json starsJSON(bool force);

  // Empties the memory after an account was connected or removed; the star file, written
  // before the change, is passed over too, so the next request computes.
  void forget();

  const StarContext& context() const { return context_; }

 private:
  struct Cached {
    double date = 0;  // on the monotonic clock
    nlohmann::json list;
  };

  double monotonicNow() const;

  const StarContext context_;
  const std::function<double()> monotonic_;
  std::mutex starLock;
  std::optional<Cached> starCache;  // guarded by starLock
  bool fileOutdated = false;        // guarded by starLock
};

}  // namespace zirta
