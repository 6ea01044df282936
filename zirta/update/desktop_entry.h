// The desktop's own view of the application: its desktop entry (local.orlea.zirta.desktop: the
// launcher's name, comment, icon and command) and its icon in the hicolor theme at every size the
// bundle carries, installed with the background agent and removed with it. The places follow the
// XDG data folder of the home (~/.local/share). Functions over values; files are written
// atomically. Thread-safe.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zirta {

inline constexpr std::string_view kDesktopEntryFile = "local.orlea.zirta.desktop";
inline constexpr std::string_view kIconName = "local.orlea.zirta";

// "applications" and "icons/hicolor" in the XDG data folder of `home`.
std::filesystem::path applicationsFolder(const std::filesystem::path& home);
std::filesystem::path iconThemeFolder(const std::filesystem::path& home);

// The desktop entry that starts `executable` as the window; nothing when the path cannot be
// written into an Exec= line: it holds a double quote, a backquote, a dollar sign, a backslash or
// a control character, or is not UTF-8.
std::optional<std::string> desktopEntry(const std::filesystem::path& executable);

// Where a bundle keeps its icons in the theme's own layout ({size}x{size}/apps/NAME.png,
// scalable/apps/NAME.svg): `bundle`/Contents/Resources/icons/hicolor.
std::filesystem::path bundleIconTheme(const std::filesystem::path& bundle);

// Writes the desktop entry for `executable` and copies every icon of `iconTheme` into the theme
// of `home`. The number of icons copied; nothing when the entry could not be written.
std::optional<size_t> installDesktopEntry(const std::filesystem::path& executable,
                                          const std::filesystem::path& iconTheme,
                                          const std::filesystem::path& home);

// Removes the desktop entry and every icon of ours from the theme of `home`; the number of files
// removed.
size_t removeDesktopEntry(const std::filesystem::path& home);

}  // namespace zirta
