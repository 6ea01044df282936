/*
 * Serves the scene's star list from three layers under one mutex: a copy in memory aged on the
 * monotonic clock, then the star file, then a fresh computation that also alerts broken stars and
 * rewrites the file.
 */
#include "zirta/app/star_memory.h"

#include "zirta/accounts/token_store.h"
#include "zirta/app/scan_payload.h"
#include "zirta/core/clock.h"
#include "zirta/core/settings.h"
#include "zirta/projects/constellations.h"

namespace zirta {

StarMemory::StarMemory(StarContext context, std::function<double()> monotonic)
    : context_(std::move(context)), monotonic_(std::move(monotonic)) {}

double StarMemory::monotonicNow() const {
  if (monotonic_) return monotonic_();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

nlohmann::json StarMemory::starsJSON(bool force) {
  std::lock_guard lock(starLock);
  if (!force) {
    // Strictly younger: at exactly 300 seconds the copy has expired.
    if (starCache && monotonicNow() - starCache->date < kStarMemoryAge) return starCache->list;
    if (auto stored = fileOutdated ? std::nullopt : loadStarsCache(context_.home)) {
      // A list read from the file is dated now, so memory serves it for another 300 seconds.
      starCache = Cached{monotonicNow(), *stored};
      return std::move(*stored);
    }
  }
  // The user's projects may have changed since the last computation.
  StarContext context = context_;
  context.projectServices = projectServices(context.home, nowSeconds());
  // Accounts may have been connected or removed meanwhile, here or by another copy.
  if (context.accountCheck) context.accounts = connectedAccounts();
  const Settings settings = Settings::current(context.store);
  const std::vector<Beacon> beacons = stars(settings, context);
  alertBrokenStars(beacons, settings, context);
  nlohmann::json list = saveStarsCache(beacons, context.home);
  starCache = Cached{monotonicNow(), list};
  // Clears the mark set by forget, since the file just written reflects the current accounts.
  fileOutdated = false;
  return list;
}

void StarMemory::forget() {
  std::lock_guard lock(starLock);
  starCache.reset();
  fileOutdated = true;
}

}  // namespace zirta
