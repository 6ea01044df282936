#include "zirta/platform/signal_module.h"

#include <dlfcn.h>

#include <system_error>

namespace zirta::platform {

namespace {

using TableFunction = decltype(&zirtaSignalTable);

struct Loaded {
  const SignalTable* table = nullptr;
  std::string problem;
};

// Only from the running executable's own folder, as the other modules: a module found anywhere
// else could be code nobody checked.
Loaded findModule() {
  Loaded loaded;
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    loaded.problem = "nessun percorso";
    return loaded;
  }
  loaded.table = loadSignalModule(self.parent_path() / kSignalModuleFile, &loaded.problem);
  return loaded;
}

}  // namespace

const SignalTable* loadSignalModule(const std::filesystem::path& path, std::string* problem) {
  auto fail = [&](std::string why) -> const SignalTable* {
    if (problem != nullptr) *problem = std::move(why);
    return nullptr;
  };
  // RTLD_LOCAL keeps whatever the module binds out of the global namespace; its sqlite3_*
  // symbols are hidden at link time as well.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return fail(why != nullptr ? why : path.string() + ": dlopen");
  }
  auto entry = reinterpret_cast<TableFunction>(dlsym(handle, "zirtaSignalTable"));
  const SignalTable* table = entry != nullptr ? entry() : nullptr;
  if (table == nullptr || table->version != kSignalTableVersion ||
      table->size != sizeof(SignalTable)) {
    dlclose(handle);
    return fail(path.string() + ": " +
                (table == nullptr ? "nessuna tabella" : "tabella di un'altra versione"));
  }
  return table;
}

const SignalTable* signalModule(std::string* problem) {
  static const Loaded loaded = findModule();
  if (loaded.table == nullptr && problem != nullptr) *problem = loaded.problem;
  return loaded.table;
}

}  // namespace zirta::platform
