#include "zirta/platform/desktop_module.h"

#include <cstdio>
#include <optional>

#include "zirta/platform/own_module.h"

namespace zirta::platform {

namespace {

const DesktopTable* findModule() {
  std::string problem = "nessun percorso";
  if (auto path = ownModulePath(kDesktopModuleFile)) {
    if (const DesktopTable* table = loadDesktopModule(*path, &problem)) return table;
  }
  std::fprintf(stderr, "zirta: modulo %s non caricato (%s)\n", kDesktopModuleFile, problem.c_str());
  return nullptr;
}

}  // namespace

const DesktopTable* loadDesktopModule(const std::filesystem::path& path, std::string* problem) {
  // The module stays loaded for the life of the process: its libraries keep global state.
  return loadOwnTable<DesktopTable>(path, "zirtaDesktopTable", kDesktopTableVersion, problem);
}

const DesktopTable* desktopModule() {
  // Initialised once, thread-safely: concurrent first callers wait for the one that loads.
  static const DesktopTable* const table = findModule();
  return table;
}

}  // namespace zirta::platform
