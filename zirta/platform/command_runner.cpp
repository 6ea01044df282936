#include "zirta/stars/command_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "zirta/core/clock.h"
#include "zirta/platform/process.h"
#include "zirta/tides/scan.h"

namespace zirta {

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> run(const std::string& path, const std::vector<std::string>& args,
                               double timeout) {
  if (!isExecutableFile(path)) return std::nullopt;
  platform::ProcessOptions options;
  std::error_code ec;
  options.workingFolder = std::filesystem::temp_directory_path(ec).string();
  if (ec) options.workingFolder = "/tmp";
  options.environment = {{"PATH", kToolPath}, {"NO_COLOR", "1"}};
  options.captureStandardError = false;
  // A stopped tool's output is thrown away, so there is nothing to wait for.
  options.awaitOutputAfterTimeout = false;

  platform::ProcessResult result = platform::runProcess(path, args, timeout, options);
  if (!result.started || result.timedOut || result.status != 0) return std::nullopt;
  // Something the tool left behind kept its output open: what arrived may be incomplete.
  if (result.outputHeldOpen) return std::string();
  return std::move(result.out);
}

std::optional<std::string> firstExisting(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    if (isExecutableFile(path)) return path;
  }
  return std::nullopt;
}

const std::optional<std::string>& ghPath() {
  static const std::optional<std::string> path =
      firstExisting({"/opt/homebrew/bin/gh", "/usr/local/bin/gh", "/usr/bin/gh"});
  return path;
}

const std::optional<std::string>& vercelPath() {
  static const std::optional<std::string> path =
      firstExisting({"/usr/local/bin/vercel", "/opt/homebrew/bin/vercel", "/usr/bin/vercel"});
  return path;
}

namespace {

// Reads exactly `width` decimal digits at `pos`.
std::optional<int> digits(std::string_view text, size_t pos, size_t width) {
  if (pos + width > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<double> iso(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS followed by Z, ±HH:MM or ±HHMM.
  auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year(*year),
                                   std::chrono::month(static_cast<unsigned>(*month)),
                                   std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok()) return std::nullopt;

  std::string_view zone = text.substr(19);
  int offset = 0;
  if (zone != "Z") {
    if (zone.empty() || (zone[0] != '+' && zone[0] != '-')) return std::nullopt;
    std::optional<int> zoneHours = digits(zone, 1, 2), zoneMinutes;
    if (zone.size() == 6 && zone[3] == ':') {
      zoneMinutes = digits(zone, 4, 2);
    } else if (zone.size() == 5) {
      zoneMinutes = digits(zone, 3, 2);
    }
    if (!zoneHours || !zoneMinutes || *zoneHours > 23 || *zoneMinutes > 59) return std::nullopt;
    offset = (*zoneHours * 3600 + *zoneMinutes * 60) * (zone[0] == '-' ? -1 : 1);
  }
  auto days = std::chrono::sys_days(date).time_since_epoch().count();
  return static_cast<double>(days) * 86400.0 + *hour * 3600 + *minute * 60 + *second - offset;
}

std::string ago(std::optional<double> moment, double now) {
  if (!moment) return "";
  return age((now - *moment) / 3600.0);
}

std::string ago(std::optional<double> moment) { return ago(moment, nowSeconds()); }

}  // namespace zirta
