// The background agent's systemd user units, their registration, and the update state the scene
// shows. The agent is `zirta --orlea` started by a timer every 120 seconds, its output in the
// journal (`journalctl --user -u local.orlea.zirta`); it comes with the desktop entry and the icon
// (desktop_entry.h). `zirta --installa` installs it for any copy; a release-channel copy
// (re)defines it for its own executable when the window starts. Functions over values; the unit
// files are written atomically. Thread-safe.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/update/bundle.h"

namespace zirta {

inline constexpr std::string_view kAgentService = "local.orlea.zirta.service";
inline constexpr std::string_view kAgentTimer = "local.orlea.zirta.timer";
inline constexpr const char* kSystemctl = "/usr/bin/systemctl";

// "systemd/user" in the XDG settings folder of `home` (~/.config/systemd/user), where the units
// live.
std::filesystem::path agentUnitFolder(const std::filesystem::path& home);

// The service unit that runs `executable --orlea` once, its output to the journal; nothing when
// the path cannot be written into a unit: it holds a double or single quote, a backslash, a
// control character or is not UTF-8.
std::optional<std::string> agentServiceUnit(const std::filesystem::path& executable);
// The timer unit that starts the service 120 seconds after boot and 120 seconds after each run.
std::string agentTimerUnit();

// The arguments of the last ExecStart= line of the [Service] section of a unit's text, with the
// quoting and "%%" of the unit syntax undone; nothing when there is none, or the line uses
// anything beyond double quotes and "%%" (other escapes, specifiers, prefixes).
std::optional<std::vector<std::string>> execStartArguments(std::string_view unit);

// What installing the agent did.
struct AgentInstallation {
  bool units = false;           // both units and the timer's link are written
  std::optional<size_t> icons;  // the desktop entry is written, with this many icon files
  bool registered = false;      // systemctl reloaded the units and enabled the timer
};

// Defines the agent for `copy`'s executable (any channel) and registers it: writes both units
// and the timer's timers.target.wants link (so the timer is enabled at the next login even if
// `systemctl` fails now), the desktop entry and the icons of the copy's bundle, then runs
// `systemctl --user daemon-reload` and `systemctl --user enable --now local.orlea.zirta.timer`.
// Nothing is written when the executable is unknown or its path cannot be written into a unit.
AgentInstallation installBackgroundAgent(const RunningCopy& copy, const std::filesystem::path& home,
                                         const std::string& systemctl = kSystemctl);

// Stops and removes the agent, its desktop entry and icons: `systemctl --user disable --now`
// the timer, the files removed, `systemctl --user daemon-reload`. The number of files removed.
size_t uninstallBackgroundAgent(const std::filesystem::path& home,
                                const std::string& systemctl = kSystemctl);

// Makes sure the agent is defined for `copy`'s executable and registered: only for a
// release-channel copy that runs outside a mounted image; when the service already starts this
// executable with "--orlea", nothing more; otherwise as installBackgroundAgent. Silent: failures
// stop it quietly.
void ensureBackgroundAgent(const RunningCopy& copy, const std::filesystem::path& home,
                           const std::string& systemctl = kSystemctl);

class RemoteUpdater;

// The update state for the scene: "canale", "versione" and "build" of the running bundle as its
// Info.plist says now (so a copy swapped in shows before the restart), and "stato": a fixed text
// in the local channel; otherwise `updater`'s status (a fixed text while it has none) and, when
// its last check found a release, "disponibile" and "note".
nlohmann::json updateJSON(const RunningCopy& copy, const RemoteUpdater& updater);
// The same with the program's own updater, RemoteUpdater::shared().
nlohmann::json updateJSON(const RunningCopy& copy);

}  // namespace zirta
