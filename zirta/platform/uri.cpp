#include "zirta/platform/uri.h"

#include "zirta/platform/desktop_module.h"

// GLib's parser does the work, in the desktop module; without the module no address is valid.
namespace zirta::platform {

bool validURI(const std::string& address) {
  const DesktopTable* desktop = desktopModule();
  return desktop != nullptr && desktop->validURI(address);
}

std::optional<URIParts> parseURI(const std::string& address) {
  const DesktopTable* desktop = desktopModule();
  if (desktop == nullptr) return std::nullopt;
  return desktop->parseURI(address);
}

}  // namespace zirta::platform
