#include "zirta/platform/open_file.h"

#include "zirta/platform/desktop_module.h"
#include "zirta/platform/open_uri.h"

// Launching goes through GIO in the desktop module, loaded only when there is a display.
namespace zirta::platform {

bool openFile(const std::filesystem::path& file, const std::string& application) {
  if (!hasDisplay()) return false;
  const DesktopTable* desktop = desktopModule();
  return desktop != nullptr && desktop->openFile(file, application);
}

}  // namespace zirta::platform
