#include "zirta/platform/desktop_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <optional>
#include <system_error>

namespace zirta::platform {

namespace {

using TableFunction = decltype(&zirtaDesktopTable);

// The module is loaded only from the running executable's own folder (the build folder, or
// Contents/MacOS of a bundle, whose files are covered by its signature): a module found anywhere
// else could be code nobody checked.
std::optional<std::filesystem::path> modulePath() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return self.parent_path() / kDesktopModuleFile;
}

const DesktopTable* findModule() {
  std::string problem = "nessun percorso";
  if (auto path = modulePath()) {
    if (const DesktopTable* table = loadDesktopModule(*path, &problem)) return table;
  }
  std::fprintf(stderr, "zirta: modulo %s non caricato (%s)\n", kDesktopModuleFile, problem.c_str());
  return nullptr;
}

}  // namespace

const DesktopTable* loadDesktopModule(const std::filesystem::path& path, std::string* problem) {
  auto fail = [&](std::string why) -> const DesktopTable* {
    if (problem != nullptr) *problem = std::move(why);
    return nullptr;
  };
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return fail(why != nullptr ? why : path.string() + ": dlopen");
  }
  auto entry = reinterpret_cast<TableFunction>(dlsym(handle, "zirtaDesktopTable"));
  const DesktopTable* table = entry != nullptr ? entry() : nullptr;
  if (table == nullptr || table->version != kDesktopTableVersion ||
      table->size != sizeof(DesktopTable)) {
    dlclose(handle);
    return fail(path.string() + ": " +
                (table == nullptr ? "nessuna tabella" : "tabella di un'altra versione"));
  }
  // The module stays loaded for the life of the process: its libraries keep global state.
  return table;
}

const DesktopTable* desktopModule() {
  // Initialised once, thread-safely: concurrent first callers wait for the one that loads.
  static const DesktopTable* const table = findModule();
  return table;
}

}  // namespace zirta::platform
