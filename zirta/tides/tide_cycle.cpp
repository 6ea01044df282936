#include "zirta/tides/tide_cycle.h"

#include <ctime>
#include <iostream>

#include "zirta/core/clock.h"
#include "zirta/tides/notify.h"
#include "zirta/tides/tide_schedule.h"

namespace zirta {

namespace {

constexpr const char* kAlertLine = "Avviso: ";
constexpr const char* kCleanBeachTitle = "La spiaggia è pulita";
constexpr const char* kWeekLinePattern =
    "Questa settimana: {n} messaggi arrivati nel silenzio, circa {h} ore restituite.";

bool isSunday(double now) {
  time_t t = static_cast<time_t>(now);
  tm parts{};
  localtime_r(&t, &parts);
  return parts.tm_wday == 0;
}

std::string withValue(std::string pattern, const std::string& place, const std::string& value) {
  auto at = pattern.find(place);
  if (at != std::string::npos) pattern.replace(at, place.size(), value);
  return pattern;
}

}  // namespace

std::optional<std::string> runBackgroundCycle(const Settings& settings) {
  const double now = nowSeconds();
  // Installing a newer local build comes first here, once updates exist.

  // Mail fetches new mail only while it runs: open it ahead of a tide.
  if (settings.mail && tideSoon(settings, now)) openMailHidden();

  // Then the silence, the source-signature and slow-cycle gates, and their work (the scene's
  // cache, waves, stars, model readings) belong here, before the tide decision.

  return dueTide(settings, nowSeconds());
}

void notificationStep(Scan& scan, const Settings& settings, const std::string& tide) {
  const double now = nowSeconds();
  deliverSummary(scan, settings, weekLine(settings, tide, now), std::cout);
  std::cout.flush();
  if (tide.empty()) return;
  // An empty tide is consumed too: the user has nothing to read until the next one.
  markTideSent(tide, nowSeconds());
  closeMailIfOpenedByUs();
}

std::optional<std::string> weekLineText(int64_t duringSilence, int64_t minutes) {
  if (duringSilence < 1) return std::nullopt;
  return withValue(withValue(kWeekLinePattern, "{n}", std::to_string(duringSilence)), "{h}",
                   std::to_string(minutes / 60));
}

std::optional<std::string> weekLine(const Settings& settings, const std::string& tide, double now) {
  if (tide != kEveningTide || !isSunday(now)) return std::nullopt;
  // The week's statistics (messages arrived in silence, minutes given back) are not counted
  // yet: until they are, weekLineText has nothing to tell.
  (void)settings;
  return std::nullopt;
}

void deliverSummary(Scan& scan, const Settings& settings,
                    const std::optional<std::string>& weekLine, std::ostream& out,
                    const std::filesystem::path& home) {
  if (auto summary = notifyTitleAndBody(scan.debts)) {
    if (weekLine) summary->body += "\n" + *weekLine;
    out << kAlertLine << deliver(summary->title, summary->body, settings, &scan.problems, home)
        << "\n";
  } else if (weekLine) {
    deliver(kCleanBeachTitle, *weekLine, settings, &scan.problems, home);
  }
}

}  // namespace zirta
