/*
 * Finds files beside the running executable through the /proc/self/exe link and opens them with
 * dlopen, giving back the handle with the entry address that dlsym found, which is null when the
 * module lacks that entry.
 */
#include "zirta/platform/own_module.h"

#include <dlfcn.h>

#include <system_error>

namespace zirta::platform {

std::optional<std::filesystem::path> ownModulePath(const std::string& file) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return self.parent_path() / file;
}

OwnModule openOwnModule(const std::filesystem::path& path, const char* entry,
                        std::string* problem) {
  auto fail = [&](std::string why) {
    if (problem != nullptr) *problem = std::move(why);
    return OwnModule{};
  };
  // RTLD_NOW resolves every symbol while loading, so a module with a missing symbol fails here
  // rather than at a later call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return fail(why != nullptr ? why : path.string() + ": dlopen");
  }
  return {handle, dlsym(handle, entry)};
}

void closeOwnModule(const OwnModule& module) {
  if (module.handle != nullptr) dlclose(module.handle);
}

}  // namespace zirta::platform
