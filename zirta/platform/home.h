// The user's home folder, our own folder inside it, and the account name, taken from the
// environment and the passwd entry. Thread-safe: the values are computed once on first use.
#pragma once

#include <filesystem>
#include <string>

namespace zirta::platform {

// $HOME when set and not empty, else the home folder of the passwd entry, else "/".
const std::filesystem::path& home();

// The full name of the user (the passwd GECOS field up to its first comma); empty when none.
const std::string& fullUserName();

// The folder of our own files under `home`, "Library/Application Support/Orlea", created on
// first need (errors ignored: the caller's own file operation then reports the failure).
std::filesystem::path orleaFolder(const std::filesystem::path& home);
// The same place, not created.
std::filesystem::path orleaFolderPath(const std::filesystem::path& home);

}  // namespace zirta::platform
