/*
 * Finds the window module beside the running executable, opens it and hands back its
 * zirtaRunWindow entry, with the reason for any failed step written into `problem`.
 */
#include "zirta/platform/window_module.h"

#include "zirta/platform/own_module.h"

namespace zirta::platform {

RunWindowFunction loadWindowModule(std::string* problem) {
  auto fail = [&](std::string why) -> RunWindowFunction {
    if (problem != nullptr) *problem = std::move(why);
    return nullptr;
  };
  const std::optional<std::filesystem::path> path = ownModulePath(kWindowModuleFile);
  if (!path) return fail("nessun percorso");
  const OwnModule module = openOwnModule(*path, "zirtaRunWindow", problem);
  // `problem` was passed to openOwnModule, so `fail` is not called again here.
  if (module.handle == nullptr) return nullptr;
  if (module.entry == nullptr) {
    closeOwnModule(module);
    return fail(path->string() + ": nessun punto d'ingresso");
  }
  return reinterpret_cast<RunWindowFunction>(module.entry);
}

}  // namespace zirta::platform
