/*
 * Picks a home's data folder, using XDG_DATA_HOME only for the process's own home and only when
 * absolute.
 */
#include "zirta/platform/xdg.h"

#include <cstdlib>

#include "zirta/platform/home.h"

namespace zirta::platform {

std::filesystem::path dataHome(const std::filesystem::path& home) {
  if (home == platform::home()) {
    const char* value = std::getenv("XDG_DATA_HOME");
    if (value != nullptr && value[0] == '/') return std::filesystem::path(value);
  }
  return home / ".local" / "share";
}

}  // namespace zirta::platform
