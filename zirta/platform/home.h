// The user's home folder, our own places in it, and the account name, taken from the
// environment and the passwd entry. Thread-safe: the values are computed once on first use.
#pragma once

#include <filesystem>
#include <string>

namespace zirta::platform {

// $HOME when set and not empty, else the home folder of the passwd entry, else "/".
const std::filesystem::path& home();

// The full name of the user (the passwd GECOS field up to its first comma); empty when none.
const std::string& fullUserName();

// Our own places, as the XDG base directories name them: the settings in
// $XDG_CONFIG_HOME/orlea-zirta, our data in $XDG_DATA_HOME/orlea-zirta and the rebuildable caches
// in $XDG_CACHE_HOME/orlea-zirta. A variable counts only when it is an absolute path, and only
// for the user's own home (home()): it describes that user, so any other home folder (a fixture
// home, a test's) keeps the defaults under it, ~/.config, ~/.local/share and ~/.cache.
struct OwnPlaces {
  std::filesystem::path config;
  std::filesystem::path data;
  std::filesystem::path cache;
};

// The places under `home` for the given values of the three variables (null or not absolute:
// the default). Pure.
OwnPlaces ownPlacesFor(const std::filesystem::path& home, const char* configHome,
                       const char* dataHome, const char* cacheHome);

// The places of `home`, read from the environment when `home` is the user's own. Not created.
OwnPlaces ownPlaces(const std::filesystem::path& home);

// The folder of our own data under `home` (OwnPlaces::data), created on first need together with
// the cache folder (errors ignored: the caller's own file operation then reports the failure).
std::filesystem::path orleaFolder(const std::filesystem::path& home);
// The same place, not created.
std::filesystem::path orleaFolderPath(const std::filesystem::path& home);
// The folder of the caches the scene rebuilds (OwnPlaces::cache), created as orleaFolder is.
std::filesystem::path cacheFolder(const std::filesystem::path& home);

}  // namespace zirta::platform
