#include "zirta/platform/desktop_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <system_error>

namespace zirta::platform {

namespace {

using TableFunction = decltype(&zirtaDesktopTable);

// Where the module may be, in order: beside the running executable (the build folder, the
// installed bundle), then where this build put it, for executables run from elsewhere.
std::vector<std::filesystem::path> candidatePaths() {
  std::vector<std::filesystem::path> paths;
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) paths.push_back(self.parent_path() / kDesktopModuleFile);
#ifdef ZIRTA_DESKTOP_MODULE
  std::filesystem::path built = ZIRTA_DESKTOP_MODULE;
  if (paths.empty() || paths.front() != built) paths.push_back(built);
#endif
  return paths;
}

const DesktopTable* findModule() {
  std::string problems;
  for (const auto& path : candidatePaths()) {
    std::string problem;
    if (const DesktopTable* table = loadDesktopModule(path, &problem)) return table;
    if (!problems.empty()) problems += "; ";
    problems += problem;
  }
  std::fprintf(stderr, "zirta: modulo %s non caricato (%s)\n", kDesktopModuleFile,
               problems.empty() ? "nessun percorso" : problems.c_str());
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
