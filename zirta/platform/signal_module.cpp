#include "zirta/platform/signal_module.h"

#include "zirta/platform/own_module.h"

namespace zirta::platform {

namespace {

struct Loaded {
  const SignalTable* table = nullptr;
  std::string problem;
};

// Only from the running executable's own folder, as the other modules: a module found anywhere
// else could be code nobody checked.
Loaded findModule() {
  Loaded loaded;
  const std::optional<std::filesystem::path> path = ownModulePath(kSignalModuleFile);
  if (!path) {
    loaded.problem = "nessun percorso";
    return loaded;
  }
  loaded.table = loadSignalModule(*path, &loaded.problem);
  return loaded;
}

}  // namespace

const SignalTable* loadSignalModule(const std::filesystem::path& path, std::string* problem) {
  // RTLD_LOCAL keeps whatever the module binds out of the global namespace; its sqlite3_*
  // symbols are hidden at link time as well.
  return loadOwnTable<SignalTable>(path, "zirtaSignalTable", kSignalTableVersion, problem);
}

const SignalTable* signalModule(std::string* problem) {
  static const Loaded loaded = findModule();
  if (loaded.table == nullptr && problem != nullptr) *problem = loaded.problem;
  return loaded.table;
}

}  // namespace zirta::platform
