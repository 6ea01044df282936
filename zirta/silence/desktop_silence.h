// The silence on a Linux desktop: the running notification server found on the session bus and
// its Do Not Disturb switched and read back through the platform's row for it. Blocking calls of
// a few seconds at most each; thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zirta {

// The desktop as the silence sees it.
struct DesktopFound {
  // The desktop's name ("GNOME", "KDE", "XFCE", "dunst", "mako") or silence_texts::
  // kDesktopUnsupported when no server we switch runs.
  std::string desktop;
  // As the server names itself; empty when none answered.
  std::string serverName;
  // Its Do Not Disturb can be switched and changes what the user sees.
  bool switchable = false;
  // The server switched is mako, and the user's configuration defines no do-not-disturb mode.
  bool modeUndefined = false;
  // A critical notification still shows during its Do Not Disturb.
  bool criticalShown = false;
};

// The desktop of the user whose home is `home`.
DesktopFound desktopFound(const std::filesystem::path& home);

// Whether the silence can switch this desktop's Do Not Disturb.
bool desktopSilenceReady(const std::filesystem::path& home);

// Whether the desktop's Do Not Disturb is on; nothing when no server we know answers.
std::optional<bool> desktopDoNotDisturbOn(const std::filesystem::path& home);

// What switching gave: whether the server took it, and (switching on) whether Do Not Disturb was
// already on by the user's own hand, in which case nothing was switched.
struct DesktopSwitched {
  bool ok = false;
  bool foundOn = false;
};

// Switches the desktop's Do Not Disturb on until `end` (seconds since 1970: the end of today's
// silence) or off. With `keepUsersOwn`, switching on first reads the state back: a Do Not Disturb
// the user already switched on (on a server that keeps one state for the user and for us) is
// left as it is and reported as found on.
DesktopSwitched switchDesktopSilence(bool on, double end, bool keepUsersOwn,
                                     const std::filesystem::path& home);

}  // namespace zirta
