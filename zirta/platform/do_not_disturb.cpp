#include "zirta/platform/do_not_disturb.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>
#include <vector>

#include "zirta/platform/command_runner.h"
#include "zirta/platform/desktop_module.h"
#include "zirta/platform/files.h"
#include "zirta/platform/home.h"
#include "zirta/platform/kconfig.h"
#include "zirta/platform/mako_config.h"
#include "zirta/platform/notifications.h"

namespace zirta::platform {

namespace {

namespace fs = std::filesystem;

constexpr const char* kServerPath = "/org/freedesktop/Notifications";

// GNOME Shell shows no banner while the key is false. The tool, not GSettings in process: its
// writes are waited for without a time limit, and its dconf connection is kept for the process.
constexpr const char* kGsettings = "/usr/bin/gsettings";
constexpr const char* kGnomeSchema = "org.gnome.desktop.notifications";
constexpr const char* kGnomeKey = "show-banners";

// Plasma silences until the time in its own file, told of the change by KConfig's signal.
constexpr const char* kPlasmaFile = "plasmanotifyrc";
constexpr const char* kPlasmaGroup = "DoNotDisturb";
constexpr const char* kPlasmaKey = "Until";
constexpr size_t kPlasmaFileLimit = size_t{1} << 20;

constexpr const char* kXfceChannel = "xfce4-notifyd";
constexpr const char* kXfceProperty = "/do-not-disturb";

constexpr const char* kDunstInterface = "org.dunstproject.cmd0";
constexpr const char* kDunstProperty = "paused";

constexpr const char* kMakoMode = "do-not-disturb";
constexpr size_t kMakoConfigLimit = size_t{1} << 20;

// The module and the bus every bus call needs; null when either is missing.
const DesktopTable* desktopWithBus(std::string& address) {
  std::optional<std::string> bus = sessionBusAddress();
  if (!bus) return nullptr;
  address = *bus;
  return desktopModule();
}

// GNOME Shell.

std::optional<bool> gnomeRead(const DesktopSession& session) {
  auto out = run(kGsettings, {"get", kGnomeSchema, kGnomeKey}, session.timeout);
  if (!out) return std::nullopt;
  std::string_view value = *out;
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
  if (value == "false") return true;
  if (value == "true") return false;
  return std::nullopt;
}

// The tool says nothing when the settings daemon refuses a write: the value read back tells.
bool gnomeSwitch(const DesktopSession& session, bool on) {
  if (!run(kGsettings, {"set", kGnomeSchema, kGnomeKey, on ? "false" : "true"}, session.timeout)) {
    return false;
  }
  return gnomeRead(session) == on;
}

bool gnomeOn(const DesktopSession& session, double) { return gnomeSwitch(session, true); }
bool gnomeOff(const DesktopSession& session, double) { return gnomeSwitch(session, false); }

// Plasma.

// Sets or removes our time in plasmanotifyrc (every other byte of the file kept) and tells
// Plasma. A time of the user's that lasts beyond `end` is left alone either way.
bool plasmaSwitch(const DesktopSession& session, bool on, double end) {
  const fs::path file = session.configFolder / kPlasmaFile;
  const FileContents contents = readRegularFile(file, kPlasmaFileLimit);
  if (contents.status != FileStatus::kOkay && contents.status != FileStatus::kNotFound) {
    return false;
  }
  const std::optional<std::string> current = kconfigValue(contents.bytes, kPlasmaGroup, kPlasmaKey);
  const std::optional<double> until = current ? kconfigDateTimeSeconds(*current) : std::nullopt;
  std::optional<std::string> updated;
  if (on && !(until && *until >= end)) {
    updated = withKConfigValue(contents.bytes, kPlasmaGroup, kPlasmaKey, kconfigDateTime(end));
  } else if (!on && until && *until <= end) {
    updated = withKConfigValue(contents.bytes, kPlasmaGroup, kPlasmaKey, std::nullopt);
  }
  if (!updated) return true;
  std::error_code error;
  const fs::perms perms = fs::status(file, error).permissions();
  const unsigned mode = contents.status == FileStatus::kOkay && !error
                            ? static_cast<unsigned>(perms & fs::perms::all)
                            : 0600;
  if (!writeFileAtomically(file, *updated, mode)) return false;
  std::string bus;
  const DesktopTable* desktop = desktopWithBus(bus);
  return desktop != nullptr &&
         desktop->announceConfigChange(bus, kPlasmaFile, kPlasmaGroup, kPlasmaKey, session.timeout);
}

bool plasmaOn(const DesktopSession& session, double end) {
  return plasmaSwitch(session, true, end);
}
bool plasmaOff(const DesktopSession& session, double end) {
  return plasmaSwitch(session, false, end);
}

std::optional<bool> plasmaRead(const DesktopSession& session) {
  std::string bus;
  const DesktopTable* desktop = desktopWithBus(bus);
  if (desktop == nullptr) return std::nullopt;
  return desktop->serverProperty(bus, kServerPath, "org.freedesktop.Notifications", "Inhibited",
                                 session.timeout);
}

// xfce4-notifyd, through its settings daemon.

bool xfceSwitch(const DesktopSession& session, bool on) {
  std::string bus;
  const DesktopTable* desktop = desktopWithBus(bus);
  return desktop != nullptr &&
         desktop->setXfconfBoolean(bus, kXfceChannel, kXfceProperty, on, session.timeout);
}

bool xfceOn(const DesktopSession& session, double) { return xfceSwitch(session, true); }
bool xfceOff(const DesktopSession& session, double) { return xfceSwitch(session, false); }

std::optional<bool> xfceRead(const DesktopSession& session) {
  std::string bus;
  const DesktopTable* desktop = desktopWithBus(bus);
  if (desktop == nullptr) return std::nullopt;
  return desktop->xfconfBoolean(bus, kXfceChannel, kXfceProperty, session.timeout);
}

// dunst.

bool dunstSwitch(const DesktopSession& session, bool on) {
  std::string bus;
  const DesktopTable* desktop = desktopWithBus(bus);
  return desktop != nullptr && desktop->setServerProperty(bus, kServerPath, kDunstInterface,
                                                          kDunstProperty, on, session.timeout);
}

bool dunstOn(const DesktopSession& session, double) { return dunstSwitch(session, true); }
bool dunstOff(const DesktopSession& session, double) { return dunstSwitch(session, false); }

std::optional<bool> dunstRead(const DesktopSession& session) {
  std::string bus;
  const DesktopTable* desktop = desktopWithBus(bus);
  if (desktop == nullptr) return std::nullopt;
  return desktop->serverProperty(bus, kServerPath, kDunstInterface, kDunstProperty,
                                 session.timeout);
}

// mako: the mode joins or leaves the modes already active.

bool makoSwitch(const DesktopSession& session, bool on) {
  std::string bus;
  const DesktopTable* desktop = desktopWithBus(bus);
  if (desktop == nullptr) return false;
  std::optional<std::vector<std::string>> modes = desktop->makoModes(bus, session.timeout);
  if (!modes) return false;
  std::erase(*modes, kMakoMode);
  if (on) modes->push_back(kMakoMode);
  return desktop->setMakoModes(bus, *modes, session.timeout);
}

bool makoOn(const DesktopSession& session, double) { return makoSwitch(session, true); }
bool makoOff(const DesktopSession& session, double) { return makoSwitch(session, false); }

std::optional<bool> makoRead(const DesktopSession& session) {
  std::string bus;
  const DesktopTable* desktop = desktopWithBus(bus);
  if (desktop == nullptr) return std::nullopt;
  std::optional<std::vector<std::string>> modes = desktop->makoModes(bus, session.timeout);
  if (!modes) return std::nullopt;
  return std::find(modes->begin(), modes->end(), kMakoMode) != modes->end();
}

bool makoReady(const DesktopSession& session) {
  auto config = readFile(session.configFolder / "mako" / "config", kMakoConfigLimit);
  return config && makoDefinesMode(*config, kMakoMode);
}

constexpr std::array<DoNotDisturbServer, 5> kServers = {{
    {"gnome-shell", "GNOME", true, true, gnomeOn, gnomeOff, gnomeRead, nullptr},
    {"Plasma", "KDE", false, true, plasmaOn, plasmaOff, plasmaRead, nullptr},
    {"Xfce Notify Daemon", "XFCE", true, true, xfceOn, xfceOff, xfceRead, nullptr},
    {"dunst", "dunst", true, false, dunstOn, dunstOff, dunstRead, nullptr},
    {"mako", "mako", true, false, makoOn, makoOff, makoRead, makoReady},
}};

}  // namespace

DesktopSession desktopSession(const fs::path& home) {
  DesktopSession session;
  session.configFolder = ownPlaces(home).config.parent_path();
  return session;
}

std::span<const DoNotDisturbServer> doNotDisturbServers() { return kServers; }

const DoNotDisturbServer* doNotDisturbServer(const std::string& serverName) {
  for (const DoNotDisturbServer& server : kServers) {
    if (serverName == server.serverName) return &server;
  }
  return nullptr;
}

FoundDesktop findDesktop(const DesktopSession& session) {
  FoundDesktop found;
  std::string bus;
  const DesktopTable* desktop = desktopWithBus(bus);
  if (desktop == nullptr) return found;
  found.serverName = desktop->notificationServerName(bus, session.timeout);
  if (found.serverName) found.server = doNotDisturbServer(*found.serverName);
  return found;
}

}  // namespace zirta::platform
