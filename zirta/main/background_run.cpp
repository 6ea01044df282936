#include "zirta/main/background_run.h"

#include <iostream>
#include <vector>

#include "zirta/agent/reading_engines.h"
#include "zirta/app/scan_payload.h"
#include "zirta/core/clock.h"
#include "zirta/platform/files.h"
#include "zirta/platform/home.h"
#include "zirta/platform/preferences.h"
#include "zirta/projects/star_context.h"
#include "zirta/scan/scan.h"
#include "zirta/silence/silence.h"
#include "zirta/sources/signature.h"
#include "zirta/stars/stars_cycle.h"
#include "zirta/tides/notify.h"
#include "zirta/tides/tide_cycle.h"
#include "zirta/tides/tide_schedule.h"
#include "zirta/tides/wave_alerts.h"
#include "zirta/update/bundle.h"
#include "zirta/update/local_update.h"

namespace zirta {

namespace {

// Preference keys of the background cycle: the source signature last scanned, and when the last
// slow part began (seconds since 1970).
constexpr const char* kSignatureKey = "firmaFonti";
constexpr const char* kSlowCycleKey = "giroLento";
constexpr double kSlowCycleSeconds = 840;
constexpr double kSlowCycleReadingBudget = 75;

std::nullopt_t storeUnwritable(const platform::Preferences& store) {
  sayStoreUnwritable(store);
  return std::nullopt;
}

// The stars of the slow part: computed, stored for the scene, and alerted when one newly broke.
void refreshStars(const Settings& settings) {
  const StarContext context = userStarContext();
  const std::vector<Beacon> beacons = stars(settings, context);
  saveStarsCache(beacons, context.home);
  alertBrokenStars(beacons, settings, context);
}

}  // namespace

std::optional<std::string> runBackground(const Settings& settings) {
  // What killed runs left behind: half-made copies of updates, temporary files of our writes.
  removeUpdateLeftovers(RunningCopy::current(), platform::home());
  const platform::OwnPlaces places = platform::ownPlaces(platform::home());
  for (const auto* folder : {&places.config, &places.data, &places.cache}) {
    platform::removeStaleTemporaries(*folder);
  }

  // A newer local build goes in first; a window that runs is restarted on it, this run goes on.
  if (localUpdateIfNewer(RunningCopy::current(), platform::home(), std::cout)) {
    std::cout.flush();
    relaunchOpenScene(platform::home());
  }

  const double now = nowSeconds();
  const platform::Preferences& store = platform::Preferences::standard();
  // Mail fetches new mail only while it runs: open it ahead of a tide.
  if (settings.mail && tideSoon(settings, now) && !openMailHidden()) return storeUnwritable(store);
  applySilence(settings, /*force=*/false);

  // Two gates keep the two-minute runs cheap: nothing is scanned while no source database
  // changed, and the slow part runs at most every 840 seconds. A due tide opens the first gate.
  ScanContext signatureContext;
  const std::string signature = sourcesSignature(signatureContext);
  const auto lastSlow = store.get(kSlowCycleKey);
  const double elapsed = now - (lastSlow && lastSlow->is_number() ? lastSlow->get<double>() : 0);
  // A start stored in the future comes from a clock that was ahead: waiting for it would stop
  // the slow part for as long, so it counts as due.
  const bool slowDue = elapsed > kSlowCycleSeconds || elapsed < 0;
  const auto stored = store.get(kSignatureKey);
  const bool unchanged = stored && stored->is_string() && stored->get<std::string>() == signature;
  if (!unchanged || slowDue || dueTide(settings, now)) {
    if (!store.set(kSignatureKey, signature)) return storeUnwritable(store);
    Scan fresh = scan(settings);
    // The scene's cache file, before the waves are announced.
    zirtaPayload(fresh);
    if (!alertWaves(fresh.debts, settings)) return storeUnwritable(store);
    if (slowDue) {
      // Stored as the slow part begins, so a slow part that fails or runs long is not repeated
      // before its time.
      if (!store.set(kSlowCycleKey, nowSeconds())) return storeUnwritable(store);
      refreshStars(settings);
      fillModelCache(fresh.debts, kSlowCycleReadingBudget, settings);
    }
  }
  return dueTide(settings, nowSeconds());
}

}  // namespace zirta
