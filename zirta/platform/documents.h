// The user's Documents folder: XDG_DOCUMENTS_DIR of ~/.config/user-dirs.dirs (where an Italian
// desktop names it "Documenti"), else ~/Documents. Thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace zirta::platform {

// The folder the home's user-dirs.dirs names, unless it names none, cannot be read or names the
// home itself; then `home`/Documents. The folder need not exist.
std::filesystem::path documentsFolder(const std::filesystem::path& home);

// The folder XDG_DOCUMENTS_DIR names in the text of a user-dirs.dirs file: a line
// XDG_DOCUMENTS_DIR="$HOME/..." or XDG_DOCUMENTS_DIR="/...", backslash escaping the next
// character; the last well-formed line wins. Nothing when no line is well formed or the folder
// is the home itself.
std::optional<std::filesystem::path> documentsFolderFrom(std::string_view userDirs,
                                                         const std::filesystem::path& home);

}  // namespace zirta::platform
