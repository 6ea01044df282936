// Unit syntax. systemd splits ExecStart= at white space outside quotes and expands "%"
// specifiers everywhere, so the executable's path is written in double quotes with each "%"
// doubled; "$" needs nothing, since the program's own path is never expanded as a variable.
// systemd refuses a double quote, single quote or backslash in the program's path even when
// escaped, and a control character would end or split the line, so such a path is not written at
// all.
#include "zirta/update/background_agent.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <system_error>

#include "zirta/platform/files.h"
#include "zirta/platform/home.h"
#include "zirta/update/desktop_entry.h"
#include "zirta/update/local_update.h"
#include "zirta/update/remote_updater.h"
#include "zirta/update/texts.h"

namespace zirta {

namespace texts = update_texts;

namespace {

namespace fs = std::filesystem;

constexpr double kSystemctlLimit = 30;

bool isUTF8(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  if (text.size() > INT32_MAX) return false;
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING ||
         U_SUCCESS(status);
}

bool writableInUnit(std::string_view path) {
  return isUTF8(path) && std::none_of(path.begin(), path.end(), [](char c) {
           const auto u = static_cast<unsigned char>(c);
           return c == '"' || c == '\'' || c == '\\' || u < 0x20 || u == 0x7f;
         });
}

std::string doublePercent(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

std::string_view trim(std::string_view s) {
  const size_t begin = s.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

// Splits a command line into words: double-quoted words, "%%" as "%". Nothing for anything else
// the syntax allows, which our writer never uses.
std::optional<std::vector<std::string>> words(std::string_view line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    const bool quoted = line[i] == '"';
    if (quoted) ++i;
    std::string word;
    bool closed = !quoted;
    while (i < line.size()) {
      const char c = line[i];
      if (quoted && c == '"') {
        closed = true;
        ++i;
        break;
      }
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '\\' || c == '\'' || c == '"') return std::nullopt;
      if (c == '%') {
        if (i + 1 >= line.size() || line[i + 1] != '%') return std::nullopt;
        ++i;
      }
      word += c;
      ++i;
    }
    if (!closed) return std::nullopt;
    // A closing quote must end the word.
    if (quoted && i < line.size() && line[i] != ' ' && line[i] != '\t') return std::nullopt;
    out.push_back(std::move(word));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

fs::path agentUnitFolder(const fs::path& home) {
  return platform::ownPlaces(home).config.parent_path() / "systemd" / "user";
}

std::optional<std::string> agentServiceUnit(const fs::path& executable) {
  if (!writableInUnit(executable.native())) return std::nullopt;
  return "[Unit]\n"
         "Description=Orlea Zirta in sottofondo\n"
         "\n"
         "[Service]\n"
         "Type=oneshot\n"
         "ExecStart=\"" +
         doublePercent(executable.native()) +
         "\" --orlea\n"
         "StandardOutput=journal\n"
         "StandardError=journal\n"
         // A window the agent restarts after an update belongs to the run's control group:
         // only the run itself is stopped when it ends.
         "KillMode=process\n";
}

std::string agentTimerUnit() {
  return "[Unit]\n"
         "Description=Orlea Zirta ogni due minuti\n"
         "\n"
         "[Timer]\n"
         "OnBootSec=120\n"
         "OnUnitActiveSec=120\n"
         "\n"
         "[Install]\n"
         "WantedBy=timers.target\n";
}

std::optional<std::vector<std::string>> execStartArguments(std::string_view unit) {
  std::optional<std::vector<std::string>> found;
  bool inService = false;
  size_t pos = 0;
  while (pos <= unit.size()) {
    size_t end = unit.find('\n', pos);
    if (end == std::string_view::npos) end = unit.size();
    std::string_view line = trim(unit.substr(pos, end - pos));
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line = trim(line.substr(0, line.size() - 1));
    if (line.starts_with("[")) {
      inService = line == "[Service]";
    } else if (inService && line.starts_with("ExecStart")) {
      std::string_view rest = trim(line.substr(9));
      if (!rest.starts_with("=")) continue;
      // A later ExecStart= adds a command for a oneshot service; an empty one resets the list.
      found = words(trim(rest.substr(1)));
    }
  }
  return found;
}

AgentInstallation installBackgroundAgent(const RunningCopy& copy, const fs::path& home,
                                         const std::string& systemctl) {
  AgentInstallation done;
  if (copy.executable.empty()) return done;
  auto unit = agentServiceUnit(copy.executable);
  if (!unit) return done;
  const fs::path folder = agentUnitFolder(home);
  if (!platform::writeFileAtomically(folder / kAgentTimer, agentTimerUnit()) ||
      !platform::writeFileAtomically(folder / kAgentService, *unit)) {
    return done;
  }
  // What `systemctl enable` would link, made here too so that a failed enable is not final.
  std::error_code error;
  const fs::path wants = folder / "timers.target.wants";
  const fs::path link = wants / kAgentTimer;
  const fs::path linkTarget = fs::path("..") / kAgentTimer;
  fs::create_directories(wants, error);
  if (fs::read_symlink(link, error) != linkTarget) {
    const fs::path temporary = wants / ("." + newUUID());
    fs::create_symlink(linkTarget, temporary, error);
    if (!error) fs::rename(temporary, link, error);
    if (error) fs::remove(temporary, error);
  }
  done.units = fs::read_symlink(link, error) == linkTarget;
  // A build folder's executable has its bundle beside it.
  fs::path icons = bundleIconTheme(copy.bundle);
  if (!fs::is_directory(icons, error)) icons = bundleIconTheme(copy.bundle / kBundleName);
  done.icons = installDesktopEntry(copy.executable, icons, home);
  done.registered =
      runTool(systemctl, {"--user", "daemon-reload"}, kSystemctlLimit) &&
      runTool(systemctl, {"--user", "enable", "--now", std::string(kAgentTimer)}, kSystemctlLimit);
  return done;
}

size_t uninstallBackgroundAgent(const fs::path& home, const std::string& systemctl) {
  runTool(systemctl, {"--user", "disable", "--now", std::string(kAgentTimer)}, kSystemctlLimit);
  const fs::path folder = agentUnitFolder(home);
  std::error_code error;
  size_t removed = 0;
  for (const fs::path& file : {folder / "timers.target.wants" / kAgentTimer, folder / kAgentTimer,
                               folder / kAgentService}) {
    if (fs::remove(file, error)) ++removed;
  }
  removed += removeDesktopEntry(home);
  runTool(systemctl, {"--user", "daemon-reload"}, kSystemctlLimit);
  return removed;
}

void ensureBackgroundAgent(const RunningCopy& copy, const fs::path& home,
                           const std::string& systemctl) {
  if (copy.channel != kReleaseChannel || copy.executable.empty()) return;
  if (onMountedImage(copy.executable)) return;
  const std::vector<std::string> wanted{copy.executable.string(), "--orlea"};
  if (auto text = platform::readFile(agentUnitFolder(home) / kAgentService)) {
    if (execStartArguments(*text) == wanted) return;
  }
  installBackgroundAgent(copy, home, systemctl);
}

nlohmann::json updateJSON(const RunningCopy& copy, const RemoteUpdater& updater) {
  nlohmann::json state = {{"canale", copy.channel},
                          {"versione", shortVersion(copy.bundle)},
                          {"build", buildNumber(copy.bundle)}};
  if (copy.channel == kLocalChannel) {
    state["stato"] = texts::kLocalChannelState;
    return state;
  }
  const std::string status = updater.status();
  state["stato"] = status.empty() ? std::string(texts::kReleaseChannelIdle) : status;
  if (auto release = updater.available()) {
    state["disponibile"] = release->version;
    state["note"] = release->notes;
  }
  return state;
}

nlohmann::json updateJSON(const RunningCopy& copy) {
  return updateJSON(copy, RemoteUpdater::shared());
}

}  // namespace zirta
