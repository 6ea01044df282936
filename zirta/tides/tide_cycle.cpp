#include "zirta/tides/tide_cycle.h"

#include <ctime>
#include <iostream>

#include "zirta/core/clock.h"
#include "zirta/core/text_pattern.h"
#include "zirta/core/time_forms.h"
#include "zirta/platform/preferences.h"
#include "zirta/tides/notify.h"
#include "zirta/tides/texts.h"
#include "zirta/tides/tide_schedule.h"
#include "zirta/tides/week_stats.h"

namespace zirta {

namespace texts = tide_texts;

namespace {

bool isSunday(double now) {
  const std::optional<std::tm> parts = localTime(now);
  return parts && parts->tm_wday == 0;
}

}  // namespace

void sayStoreUnwritable(const platform::Preferences& store) {
  std::cout << texts::kAlertLine << texts::kStoreUnwritable << store.path().string() << "\n";
}

void notificationStep(Scan& scan, const Settings& settings, const std::string& tide) {
  const double now = nowSeconds();
  // The tide is marked before it goes out, so that it goes out at most once a day; an empty
  // tide is consumed too: the user has nothing to read until the next one.
  if (!tide.empty() && !markTideSent(tide, now)) {
    sayStoreUnwritable(platform::Preferences::standard());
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
        << deliver(summary->title, summary->body, settings, &scan.problems, home,
                   tideStyle(scan.debts))
        << "\n";
  } else if (weekLine) {
    deliver(texts::kCleanBeachTitle, *weekLine, settings, &scan.problems, home);
  }
}

}  // namespace zirta
