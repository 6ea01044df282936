#include "zirta/platform/notifications.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "zirta/platform/desktop_module.h"

// The bus calls themselves live in the desktop module (GDBus): without a bus the module is not
// even loaded.
namespace zirta::platform {

std::optional<std::string> sessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return std::string(address);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return std::nullopt;
  std::string socket = std::string(runtime) + "/bus";
  struct stat info {};
  if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  const DesktopTable* desktop = desktopModule();
  if (desktop == nullptr) return std::nullopt;
  return "unix:path=" + desktop->escapeBusAddressValue(socket);
}

bool showNotification(const DesktopNotification& notification, double timeout) {
  std::optional<std::string> bus = sessionBusAddress();
  if (!bus) return false;
  const DesktopTable* desktop = desktopModule();
  if (desktop == nullptr) return false;
  DesktopNotification shown = notification;
  if (shown.icon.empty()) shown.icon = notificationIcon();
  return desktop->showNotification(*bus, shown, timeout);
}

const std::string& notificationIcon() {
  static const std::string icon = [] {
    std::error_code ec;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path file =
        executable.parent_path().parent_path() / "Resources/AppIcon.png";
    if (!ec && executable.parent_path().filename() == "MacOS" &&
        std::filesystem::is_regular_file(file, ec)) {
      return file.string();
    }
    return std::string("local.orlea.zirta");
  }();
  return icon;
}

bool nameHasOwner(const std::string& name) {
  std::optional<std::string> bus = sessionBusAddress();
  if (!bus) return false;
  const DesktopTable* desktop = desktopModule();
  return desktop != nullptr && desktop->nameHasOwner(*bus, name);
}

bool askToQuit(const std::string& name) {
  std::optional<std::string> bus = sessionBusAddress();
  if (!bus) return false;
  const DesktopTable* desktop = desktopModule();
  return desktop != nullptr && desktop->askToQuit(*bus, name);
}

}  // namespace zirta::platform
