// The Linux desktop's own Do Not Disturb: which notification server runs on the session bus, and
// one row per server whose Do Not Disturb a program can switch and read back (GNOME Shell, Plasma,
// xfce4-notifyd, dunst, mako), each in its own way: the notifications interface itself has none.
// Blocking calls, each step bounded by the session's time limit; thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace zirta::platform {

// Where the switches act: the user's configuration folder (plasmanotifyrc, mako's configuration)
// and how long each call may wait. The bus is the process's session bus (sessionBusAddress()).
struct DesktopSession {
  std::filesystem::path configFolder;
  double timeout = 5;  // seconds
};

// The session of this process for the user whose home is `home`: its XDG configuration folder,
// the one that holds our own settings (ownPlaces).
DesktopSession desktopSession(const std::filesystem::path& home);

// One notification server whose Do Not Disturb we switch. `end` is the moment today's silence
// ends (seconds since 1970): the servers that take a time (Plasma) silence until then, and never
// touch a silence of the user's that lasts longer.
struct DoNotDisturbServer {
  const char* serverName;  // as GetServerInformation names it
  const char* desktop;     // the desktop's name as the user sees it
  // The user's own switch is the very state we switch (Plasma keeps ours apart, as a time).
  bool sharesUserState;
  // A critical notification still shows while Do Not Disturb is on.
  bool criticalShown;
  // False when the server did not take the change.
  bool (*switchOn)(const DesktopSession& session, double end);
  bool (*switchOff)(const DesktopSession& session, double end);
  // Whether Do Not Disturb is on; nothing when the server does not tell.
  std::optional<bool> (*readBack)(const DesktopSession& session);
  // Whether switching changes what the user sees (mako: only when the user's configuration
  // defines the mode); null: always.
  bool (*ready)(const DesktopSession& session);
};

// Every server we can switch, one row each.
std::span<const DoNotDisturbServer> doNotDisturbServers();

// The row of the server named `serverName`, or null.
const DoNotDisturbServer* doNotDisturbServer(const std::string& serverName);

struct FoundDesktop {
  // As the running server names itself; nothing without a bus, without a server owning
  // org.freedesktop.Notifications, or when it did not answer in time.
  std::optional<std::string> serverName;
  const DoNotDisturbServer* server = nullptr;  // null: none we can switch
};

// Which notification server runs. Asks the bus first whether anybody owns the name, so that no
// server is ever started just to be asked.
FoundDesktop findDesktop(const DesktopSession& session);

}  // namespace zirta::platform
