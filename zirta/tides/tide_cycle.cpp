#include "zirta/tides/tide_cycle.h"

#include <ctime>
#include <iostream>

#include "zirta/agent/reading_engines.h"
#include "zirta/core/clock.h"
#include "zirta/core/text_pattern.h"
#include "zirta/core/time_forms.h"
#include "zirta/platform/preferences.h"
#include "zirta/scan/scan.h"
#include "zirta/silence/silence.h"
#include "zirta/sources/signature.h"
#include "zirta/tides/notify.h"
#include "zirta/tides/texts.h"
#include "zirta/tides/tide_schedule.h"
#include "zirta/tides/wave_alerts.h"
#include "zirta/tides/week_stats.h"

namespace zirta {

namespace texts = tide_texts;

namespace {

// Preference keys of the background cycle: the source signature last scanned, and when the last
// slow part began (seconds since 1970).
constexpr const char* kSignatureKey = "firmaFonti";
constexpr const char* kSlowCycleKey = "giroLento";
constexpr double kSlowCycleSeconds = 840;
constexpr double kSlowCycleReadingBudget = 75;

// Says in the agent's log that the preference store cannot be written, and ends the alerts of
// the run: every alert is remembered there before it goes out, so without the store it would go
// out again at every run.
std::nullopt_t storeUnwritable(const platform::Preferences& store) {
  std::cout << texts::kAlertLine << texts::kStoreUnwritable << store.path().string() << "\n";
  return std::nullopt;
}

bool isSunday(double now) {
  const std::optional<std::tm> parts = localTime(now);
  return parts && parts->tm_wday == 0;
}

}  // namespace

std::optional<std::string> runBackgroundCycle(const Settings& settings, const CycleSteps& steps) {
  const double now = nowSeconds();
  const platform::Preferences& store = platform::Preferences::standard();
  // A newer local build is installed by the caller before this run (updates stand above tides).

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
    if (steps.sceneCache) steps.sceneCache(fresh);
    if (!alertWaves(fresh.debts, settings)) return storeUnwritable(store);
    if (slowDue) {
      // Stored as the slow part begins, so a slow part that fails or runs long is not repeated
      // before its time.
      if (!store.set(kSlowCycleKey, nowSeconds())) return storeUnwritable(store);
      if (steps.stars) steps.stars(settings);
      fillModelCache(fresh.debts, kSlowCycleReadingBudget, settings);
    }
  }
  return dueTide(settings, nowSeconds());
}

void notificationStep(Scan& scan, const Settings& settings, const std::string& tide) {
  const double now = nowSeconds();
  // The tide is marked before it goes out, so that it goes out at most once a day; an empty
  // tide is consumed too: the user has nothing to read until the next one.
  if (!tide.empty() && !markTideSent(tide, now)) {
    storeUnwritable(platform::Preferences::standard());
    std::cout.flush();
    return;
  }
  deliverSummary(scan, settings, weekLine(settings, tide, now), std::cout);
  std::cout.flush();
  // A Mail we could not note as closed stays open until a later tide closes it.
  if (!tide.empty()) (void)closeMailIfOpenedByUs();
}

std::optional<std::string> weekLineText(int64_t duringSilence, int64_t minutes) {
  if (duringSilence < 1) return std::nullopt;
  return fill(texts::kWeekLine, {std::to_string(duringSilence), std::to_string(minutes / 60)});
}

std::optional<std::string> weekLine(const Settings& settings, const std::string& tide, double now) {
  if (tide != kEveningTide || !isSunday(now)) return std::nullopt;
  const Week week = weekStats(settings, platform::home(), now);
  return weekLineText(week.duringSilence, week.minutes);
}

void deliverSummary(Scan& scan, const Settings& settings,
                    const std::optional<std::string>& weekLine, std::ostream& out,
                    const std::filesystem::path& home) {
  if (auto summary = notifyTitleAndBody(scan.debts)) {
    if (weekLine) summary->body += "\n" + *weekLine;
    out << texts::kAlertLine
        << deliver(summary->title, summary->body, settings, &scan.problems, home) << "\n";
  } else if (weekLine) {
    deliver(texts::kCleanBeachTitle, *weekLine, settings, &scan.problems, home);
  }
}

}  // namespace zirta
