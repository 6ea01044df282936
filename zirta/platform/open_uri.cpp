/*
 * Each call checks what it can without the desktop module, then forwards to the module's table,
 * giving false or nothing when desktopModule() is null. The launching calls first require a
 * display. The lookups uriSchemeHandler and applicationInstalled do not. openURI also refuses an
 * address that validURI rejects before any module is loaded.
 */
#include "zirta/platform/open_uri.h"

#include <cstdlib>

#include "zirta/platform/desktop_module.h"
#include "zirta/platform/uri.h"

// Launching goes through GIO in the desktop module, loaded only when there is a display.
namespace zirta::platform {

namespace {

// An empty value, as with DISPLAY set to nothing, counts as unset.
bool setInEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool hasDisplay() { return setInEnvironment("DISPLAY") || setInEnvironment("WAYLAND_DISPLAY"); }

bool openURI(const std::string& address) {
  if (!hasDisplay() || !validURI(address)) return false;
  const DesktopTable* desktop = desktopModule();
  return desktop != nullptr && desktop->openURI(address);
}

std::optional<std::string> uriSchemeHandler(const std::string& scheme) {
  const DesktopTable* desktop = desktopModule();
  if (desktop == nullptr) return std::nullopt;
  return desktop->uriSchemeHandler(scheme);
}

bool applicationInstalled(const std::string& identifier) {
  const DesktopTable* desktop = desktopModule();
  return desktop != nullptr && desktop->applicationInstalled(identifier);
}

bool openApplication(const std::string& identifier) {
  if (!hasDisplay()) return false;
  const DesktopTable* desktop = desktopModule();
  return desktop != nullptr && desktop->openApplication(identifier);
}

}  // namespace zirta::platform
