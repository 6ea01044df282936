#include "zirta/platform/window_module.h"

#include <dlfcn.h>

#include <system_error>

namespace zirta::platform {

RunWindowFunction loadWindowModule(std::string* problem) {
  auto fail = [&](std::string why) -> RunWindowFunction {
    if (problem != nullptr) *problem = std::move(why);
    return nullptr;
  };
  // Only the executable's own folder (the build folder, or Contents/MacOS of a bundle, whose
  // files its signature covers): a module found anywhere else could be code nobody checked.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail("nessun percorso");
  const std::filesystem::path path = self.parent_path() / kWindowModuleFile;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return fail(why != nullptr ? why : path.string() + ": dlopen");
  }
  auto entry = reinterpret_cast<RunWindowFunction>(dlsym(handle, "zirtaRunWindow"));
  if (entry == nullptr) {
    dlclose(handle);
    return fail(path.string() + ": nessun punto d'ingresso");
  }
  return entry;
}

}  // namespace zirta::platform
