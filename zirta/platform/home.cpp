/*
 * Works out the home folder, the user's full name and our three own places, each once per process,
 * and keeps them in function-local statics so every later call returns the same value. `ownPlaces`
 * reads the XDG variables only when the home asked for equals `home()`. Any other home gets the
 * defaults under it. The creating functions make folders with errors swallowed, and `orleaFolder`
 * makes the cache folder as well.
 */
#include "zirta/platform/home.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace zirta::platform {

namespace {

const passwd* passwdEntry() { return getpwuid(getuid()); }

}  // namespace

const std::filesystem::path& home() {
  // Computed on the first call only, so a later change to $HOME is never seen.
  static const std::filesystem::path value = [] {
    if (const char* env = std::getenv("HOME"); env != nullptr && *env != '\0') {
      return std::filesystem::path(env);
    }
    if (const passwd* pw = passwdEntry(); pw != nullptr && pw->pw_dir != nullptr) {
      return std::filesystem::path(pw->pw_dir);
    }
    return std::filesystem::path("/");
  }();
  return value;
}

const std::string& fullUserName() {
  static const std::string value = [] {
    const passwd* pw = passwdEntry();
    if (pw == nullptr || pw->pw_gecos == nullptr) return std::string();
    std::string gecos = pw->pw_gecos;
    // A GECOS of "Ada Rossi,Room 4,555" gives "Ada Rossi"; with no comma, find returns npos and
    // substr keeps the whole field.
    return gecos.substr(0, gecos.find(','));
  }();
  return value;
}

OwnPlaces ownPlacesFor(const std::filesystem::path& home, const char* configHome,
                       const char* dataHome, const char* cacheHome) {
  constexpr const char* kFolder = "orlea-zirta";
  auto base = [&](const char* value, const char* fallback) {
    // An empty or relative value is ignored: XDG_CACHE_HOME="cache" gives home/.cache/orlea-zirta.
    if (value != nullptr && value[0] == '/') return std::filesystem::path(value);
    return home / fallback;
  };
  return {base(configHome, ".config") / kFolder, base(dataHome, ".local/share") / kFolder,
          base(cacheHome, ".cache") / kFolder};
}

OwnPlaces ownPlaces(const std::filesystem::path& home) {
  // The environment is read once, on the first call, whatever home that call asks for.
  static const OwnPlaces own =
      ownPlacesFor(platform::home(), std::getenv("XDG_CONFIG_HOME"), std::getenv("XDG_DATA_HOME"),
                   std::getenv("XDG_CACHE_HOME"));
  if (home == platform::home()) return own;
  return ownPlacesFor(home, nullptr, nullptr, nullptr);
}

std::filesystem::path orleaFolderPath(const std::filesystem::path& home) {
  return ownPlaces(home).data;
}

namespace {

std::filesystem::path created(std::filesystem::path folder) {
  std::error_code ec;
  // The error_code overload never throws; the path is returned whether or not the folder now
  // exists.
  std::filesystem::create_directories(folder, ec);
  return folder;
}

}  // namespace

std::filesystem::path orleaFolder(const std::filesystem::path& home) {
  // The caches' writers never create their folder: it comes with ours.
  created(ownPlaces(home).cache);
  return created(orleaFolderPath(home));
}

std::filesystem::path cacheFolder(const std::filesystem::path& home) {
  return created(ownPlaces(home).cache);
}

}  // namespace zirta::platform
