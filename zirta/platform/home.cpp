#include "zirta/platform/home.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace zirta::platform {

namespace {

const passwd* passwdEntry() { return getpwuid(getuid()); }

}  // namespace

const std::filesystem::path& home() {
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
    return gecos.substr(0, gecos.find(','));
  }();
  return value;
}

std::filesystem::path orleaFolderPath(const std::filesystem::path& home) {
  return home / "Library/Application Support/Orlea";
}

std::filesystem::path orleaFolder(const std::filesystem::path& home) {
  std::filesystem::path folder = orleaFolderPath(home);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

}  // namespace zirta::platform
