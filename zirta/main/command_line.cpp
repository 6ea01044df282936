#include "zirta/main/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>

#include "zirta/app/scene_window.h"
#include "zirta/core/json_text.h"
#include "zirta/core/settings.h"
#include "zirta/core/text_forms.h"
#include "zirta/core/text_pattern.h"
#include "zirta/core/time_forms.h"
#include "zirta/core/unicode.h"
#include "zirta/main/background_run.h"
#include "zirta/main/read_command.h"
#include "zirta/main/texts.h"
#include "zirta/platform/home.h"
#include "zirta/platform/old_places.h"
#include "zirta/platform/preferences.h"
#include "zirta/projects/star_context.h"
#include "zirta/scan/scan.h"
#include "zirta/scan/store_list.h"
#include "zirta/sources/diagnostics.h"
#include "zirta/sources/stores.h"
#include "zirta/stars/stars_command.h"
#include "zirta/stars/stars_cycle.h"
#include "zirta/tides/notify.h"
#include "zirta/tides/tide_cycle.h"
#include "zirta/tides/week_stats.h"
#include "zirta/update/background_agent.h"
#include "zirta/update/bundle.h"
#include "zirta/update/desktop_entry.h"

namespace zirta {

namespace texts = command_texts;

namespace {

bool has(const std::vector<std::string>& args, std::string_view option) {
  return std::find(args.begin() + 1, args.end(), option) != args.end();
}

// The window application; a copy that relaunches another passes "--gapplication-replace".
int startWindow(const std::vector<std::string>& args) {
  return runWindow(has(args, "--gapplication-replace"));
}

// Local date and time with an abbreviated date and a short time, for the tide heading.
std::string localDateTime(double now) { return localText(now, "%d/%m/%y, %H:%M"); }

// The channel cut or padded with spaces to exactly nine user-perceived characters.
std::string channelColumn(const std::string& channel) {
  std::string out = firstGraphemes(channel, 9);
  for (size_t n = graphemeCount(out); n < 9; ++n) out += ' ';
  return out;
}

int runMainPath(const std::vector<std::string>& args) {
  Settings settings = Settings::current();
  if (auto hours = hoursOption(args)) settings.minHours = *hours;
  std::string tide;
  if (has(args, "--orlea")) {
    auto due = runBackground(settings);
    if (!due) return 0;
    tide = *due;
  }
  Scan result = scan(settings);
  if (has(args, "--json")) {
    std::cout << jsonReport(result) << "\n";
  } else {
    printTextReport(std::cout, result, tide, nowSeconds());
  }
  if (!has(args, "--notifica") && tide.empty()) return 0;
  std::cout.flush();
  notificationStep(result, settings, tide);
  return 0;
}

int schemaCommand(const std::vector<std::string>&) {
  ScanContext context;
  printSchema(std::cout, context);
  return 0;
}

int sourcesCommand(const std::vector<std::string>& args) {
  if (has(args, "--tutte")) {
    printStoreList(std::cout, scan(Settings::current()));
    return 0;
  }
  ScanContext context;
  printSources(std::cout, context, mailRunning());
  return 0;
}

int weekReport(const std::vector<std::string>&) { return weekCommand(std::cout); }

int readingReport(const std::vector<std::string>&) { return readCommand(std::cout); }

// --stelle: the watched services as stars, each with its light, its summary and its rows; with
// --seguite, the followed ones; with --storia, each one's fortnight.
int starsReport(const std::vector<std::string>& args) {
  if (has(args, "--seguite")) {
    printFollowed(std::cout, userStarContext());
    return 0;
  }
  if (has(args, "--storia")) {
    printFortnight(std::cout, userStarContext());
    return 0;
  }
  return starsCommand(std::cout, userStarContext());
}

// The argument after `option`, when there is one that is not itself an option.
std::optional<std::string> valueOf(const std::vector<std::string>& args, std::string_view option) {
  auto it = std::find(args.begin() + 1, args.end(), option);
  if (it == args.end() || std::next(it) == args.end() || std::next(it)->starts_with("-")) {
    return std::nullopt;
  }
  return *std::next(it);
}

// --segui ID: follows a star of the sky until it works again.
int followReport(const std::vector<std::string>& args) {
  std::optional<std::string> star = valueOf(args, "--segui");
  if (!star) {
    std::cerr << texts::kFollowNeedsAStar << "\n";
    return 2;
  }
  return followCommand(std::cout, std::cerr, *star, userStarContext());
}

// --aggiungi-stella URL: adds a status page to the sky.
int addPageReport(const std::vector<std::string>& args) {
  std::optional<std::string> address = valueOf(args, "--aggiungi-stella");
  if (!address) {
    std::cerr << texts::kAddPageNeedsAnAddress << "\n";
    return 2;
  }
  return addPageCommand(std::cout, std::cerr, *address, userStarContext());
}

// --togli-stella ID: takes an added status page out of the sky.
int removePageReport(const std::vector<std::string>& args) {
  std::optional<std::string> id = valueOf(args, "--togli-stella");
  if (!id) {
    std::cerr << texts::kRemovePageNeedsAnId << "\n";
    return 2;
  }
  return removePageCommand(std::cout, std::cerr, *id, userStarContext());
}

// The usage: every option, what it prints, where the data is read and kept.
void printUsage(std::ostream& out) {
  out << texts::kUsageHead;
  for (const texts::OptionHelp& option : texts::kUsageOptions) {
    std::string names = option.names;
    names.resize(std::max<size_t>(names.size() + 2, 22), ' ');
    out << "  " << names << option.what << "\n";
  }
  const std::filesystem::path& home = platform::home();
  const platform::OwnPlaces places = platform::ownPlaces(home);
  out << fill(texts::kUsageTail, {platform::Preferences(home).path().string(), places.data.string(),
                                  places.cache.string()});
}

int helpCommand(const std::vector<std::string>&) {
  printUsage(std::cout);
  return 0;
}

// The version of the build, with the build number and channel of the bundle it runs from.
int versionCommand(const std::vector<std::string>&) {
  const RunningCopy& copy = RunningCopy::current();
  const int64_t build = buildNumber(copy.bundle);
  if (build == 0) {
    std::cout << fill(texts::kVersion, {ZIRTA_VERSION}) << "\n";
  } else {
    std::cout << fill(texts::kVersionBuild, {ZIRTA_VERSION, std::to_string(build), copy.channel})
              << "\n";
  }
  return 0;
}

// The background agent for the copy that runs, with its desktop entry and icon.
int installCommand(const std::vector<std::string>&) {
  const RunningCopy& copy = RunningCopy::current();
  const std::filesystem::path& home = platform::home();
  const AgentInstallation done = installBackgroundAgent(copy, home);
  const std::string executable = terminalText(copy.executable.string());
  if (!done.units) {
    std::cout << fill(texts::kAgentNotInstalled,
                      {executable, terminalText(agentUnitFolder(home).string())})
              << "\n";
    return 0;
  }
  std::cout << fill(texts::kAgentInstalled,
                    {terminalText((agentUnitFolder(home) / kAgentTimer).string()), executable})
            << "\n"
            << texts::kAgentJournal << "\n";
  if (!done.registered) std::cout << texts::kAgentNotRegistered << "\n";
  if (done.icons) {
    std::cout << fill(texts::kEntryInstalled,
                      {terminalText((applicationsFolder(home) / kDesktopEntryFile).string()),
                       std::to_string(*done.icons)})
              << "\n";
  } else {
    std::cout << fill(texts::kEntryNotInstalled, {terminalText(applicationsFolder(home).string())})
              << "\n";
  }
  return 0;
}

int uninstallCommand(const std::vector<std::string>&) {
  const size_t removed = uninstallBackgroundAgent(platform::home());
  std::cout << fill(texts::kAgentRemoved, {std::to_string(removed)}) << "\n";
  return 0;
}

// An option the window's toolkit reads for itself (GApplication's and GTK's own).
bool toolkitOption(std::string_view arg) {
  constexpr std::string_view kPrefixes[] = {"--gapplication-", "--gtk-", "--gdk-", "--g-fatal"};
  constexpr std::string_view kNames[] = {"--display", "--class", "--name", "--sync"};
  for (std::string_view prefix : kPrefixes) {
    if (arg.starts_with(prefix)) return true;
  }
  for (std::string_view name : kNames) {
    if (arg == name || (arg.starts_with(name) && arg.substr(name.size()).starts_with('='))) {
      return true;
    }
  }
  return false;
}

// With no recognised option: the window, unless an argument is a typo of an option (no launcher
// adds arguments of its own on Linux) or "--ore" stands alone; then the usage on standard error
// and status 2.
int windowOrUsage(const std::vector<std::string>& args) {
  bool hours = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--ore") {
      hours = true;
      ++i;
    } else if (arg.starts_with('-') && !toolkitOption(arg)) {
      std::cerr << fill(texts::kUnknownOption, {terminalText(arg)}) << "\n\n";
      printUsage(std::cerr);
      return 2;
    }
  }
  if (hours) {
    std::cerr << texts::kHoursAlone << "\n\n";
    printUsage(std::cerr);
    return 2;
  }
  return startWindow(args);
}

// One option of the command line and what it runs, given the whole argument list.
struct Command {
  std::string_view option;
  int (*run)(const std::vector<std::string>& args);
};

// Every option that selects the command line, in order of precedence: when several are given,
// the first one of this table runs. The last four share the main path, which reads them together
// with "--ore N". An argument list with none of them starts the window.
constexpr Command kCommands[] = {
    {"--help", helpCommand},
    {"-h", helpCommand},
    {"--aiuto", helpCommand},
    {"--version", versionCommand},
    {"--installa", installCommand},
    {"--disinstalla", uninstallCommand},
    {"--schema", schemaCommand},
    {"--fonti", sourcesCommand},
    {"--settimana", weekReport},
    {"--leggi", readingReport},
    {"--stelle", starsReport},
    {"--segui", followReport},
    {"--aggiungi-stella", addPageReport},
    {"--togli-stella", removePageReport},
    {"--orlea", runMainPath},
    {"--notifica", runMainPath},
    {"--json", runMainPath},
    {"--elenco", runMainPath},
};

}  // namespace

std::optional<double> hoursOption(const std::vector<std::string>& args) {
  auto it = std::find(args.begin(), args.end(), "--ore");
  if (it == args.end() || std::next(it) == args.end()) return std::nullopt;
  const std::string& value = *std::next(it);
  double hours = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), hours);
  if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(hours)) {
    return std::nullopt;
  }
  return hours;
}

void printTextReport(std::ostream& out, const Scan& scan, const std::string& tide, double now) {
  if (!tide.empty()) out << fill(texts::kTideHeading, {tide, localDateTime(now)}) << "\n";
  out << fill(texts::kToAnswer,
              {std::to_string(scan.debts.size()), std::to_string(scan.questions())})
      << "\n";
  out << fill(texts::kNotCounted, {std::to_string(scan.closed)}) << "\n";
  out << texts::kConversationsRead;
  const char* separator = "";
  std::vector<std::string_view> named;
  for (const MessageStore& store : messageStores()) {
    for (const StoreFeed& feed : store.feeds) {
      if (!feed.namedInReport || std::ranges::find(named, feed.readKey) != named.end()) continue;
      auto it = scan.read.find(feed.readKey);
      // Another store than the Mac applications' is named only when it was read.
      if (!store.macStore && it == scan.read.end()) continue;
      named.push_back(feed.readKey);
      out << separator << feed.readKey << " " << (it == scan.read.end() ? 0 : it->second);
      separator = ", ";
    }
  }
  out << "\n\n";
  for (const Debt& d : scan.debts) {
    // Names, texts and problems come from other people and databases: printed, they must not
    // break lines or reach the terminal as control sequences.
    out << fill(texts::kDebtLine,
                {d.asks ? "?" : "·", channelColumn(d.channel), terminalText(d.who),
                 std::to_string(d.unread), age(d.hours(now))})
        << "\n";
    out << "    «" << terminalText(shortText(d.text)) << "»\n";
  }
  for (const std::string& p : scan.problems) out << "! " << terminalText(p) << "\n";
}

std::string jsonReport(const Scan& scan) {
  json list = json::array();
  for (const Debt& d : scan.debts) {
    list.push_back({{"canale", d.channel},
                    {"chi", d.who},
                    {"testo", d.text},
                    {"data", isoUTC(d.date)},
                    {"domanda", d.asks}});
  }
  json report = {{"chiuse", scan.closed},
                 {"debiti", scan.debts.size()},
                 {"domande", scan.questions()},
                 {"elenco", list},
                 {"problemi", scan.problems}};
  return indentedJSON(report);
}

int runCommandLine(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  // Where this copy runs from is fixed now, before an update can swap another copy in.
  RunningCopy::current();
  // Our files from the places of older copies, before anything reads them.
  platform::moveOldPlaces(platform::home(), platform::ownPlaces(platform::home()));
  if (args.size() < 2) return startWindow(args);
  for (const Command& command : kCommands) {
    if (has(args, command.option)) return command.run(args);
  }
  return windowOrUsage(args);
}

}  // namespace zirta
