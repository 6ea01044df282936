// The two Shortcuts that switch Do Not Disturb on and off: their property-list files, signing
// them with the `shortcuts` tool, offering them to the Shortcuts application and checking that
// the user added them. Blocking calls (signing may take up to 150 seconds); thread-safe, but two
// callers signing at once under the same home race on the same files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/platform/home.h"

namespace zirta {

// The command-line tool that lists, signs and runs shortcuts. Absent outside macOS, where every
// use of it fails like a missing shortcut.
inline constexpr const char* kShortcutsTool = "/usr/bin/shortcuts";

// Bundle identifier of the Shortcuts application.
inline constexpr const char* kShortcutsApp = "com.apple.shortcuts";

// Time limits of the tool's three uses, in seconds.
inline constexpr double kListTimeout = 15;
inline constexpr double kSignTimeout = 150;
inline constexpr double kRunTimeout = 30;

// What switches Do Not Disturb: the two shortcuts (macOS) or the notification server of the
// desktop (Linux).
enum class SilenceSwitch { kShortcuts, kDesktop };
#ifdef __APPLE__
inline constexpr SilenceSwitch kSilenceSwitch = SilenceSwitch::kShortcuts;
#else
inline constexpr SilenceSwitch kSilenceSwitch = SilenceSwitch::kDesktop;
#endif

// Where the silence works: the home that holds our files and preference store, the `shortcuts`
// tool to run (tests put a stand-in there) and what switches.
struct SilenceContext {
  std::filesystem::path home = platform::home();
  std::string shortcutsTool = kShortcutsTool;
  SilenceSwitch switcher = kSilenceSwitch;
};

// The property list of the on (`on` true) or off shortcut in the bplist00 format; nothing when
// it cannot be serialised.
std::optional<std::string> shortcutPlist(bool on);

// The unsigned and signed files of a shortcut in the Orlea folder under `home`.
std::filesystem::path unsignedShortcutFile(const std::filesystem::path& home, bool on);
std::filesystem::path signedShortcutFile(const std::filesystem::path& home, bool on);

// True when the output of `shortcuts list` names both shortcuts (one name per line, spaces and
// tabs around ignored).
bool listsBothShortcuts(std::string_view output);

// True when the tool lists both shortcuts; false when the tool fails. On a desktop: true when the
// running notification server is one whose Do Not Disturb we switch (desktopSilenceReady).
bool shortcutsInstalled(const SilenceContext& context = {});

// Writes the on and then the off shortcut and has the tool sign each, unless its signed file is
// already there and its unsigned file holds exactly the current property list. Gives the signed
// files that exist afterwards, in that order; a shortcut whose signing failed is left out.
std::vector<std::filesystem::path> makeShortcutFiles(const SilenceContext& context = {});

// Makes the shortcut files and opens each with the Shortcuts application (with the file's
// default application when Shortcuts is not installed), waiting `pause` seconds between files
// so that each import dialogue comes on its own. Gives the number of files offered, whether or
// not anything could open them. Do not call it from a thread that runs a window's main loop.
int offerShortcuts(const SilenceContext& context = {}, double pause = 1.5);

}  // namespace zirta
