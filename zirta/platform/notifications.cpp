/*
 * Reaches the session bus for notifications and running applications through the desktop module's
 * table of bus calls. It also remembers where a click on each shown notification should lead.
 * Every public call first resolves the address with sessionBusAddress and gives up when there is
 * none or when the module is not loaded. showNotification fills in the icon and passes the
 * notification on. When the server answers with a nonzero identifier and the notification has a
 * target, it records the pair in a JSON file in the cache folder, which notificationTarget later
 * reads by identifier.
 */
#include "zirta/platform/notifications.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "zirta/platform/desktop_module.h"
#include "zirta/platform/files.h"
#include "zirta/platform/home.h"
#include "zirta/platform/json_limits.h"

// The bus calls themselves live in the desktop module (GDBus): without a bus the module is not
// even loaded.
namespace zirta::platform {

namespace {

// How many clicked-notification places are kept: more than any desktop shows at once.
constexpr size_t kKeptTargets = 32;

// The file is read whole and written whole each time a target is recorded.
std::filesystem::path targetsFile(const std::filesystem::path& home) {
  return ownPlaces(home).cache / "notifiche.json";
}

// The recorded places, oldest first: a JSON array of [server identifier, place] pairs.
std::vector<std::pair<uint32_t, std::string>> recordedTargets(const std::filesystem::path& home) {
  std::vector<std::pair<uint32_t, std::string>> out;
  // A missing or unreadable file, text that parseBoundedJSON rejects, or JSON that is not an array
  // all give an empty list rather than an error.
  auto text = readFile(targetsFile(home), size_t{1} << 20);
  auto list = text ? parseBoundedJSON(*text) : std::nullopt;
  if (!list || !list->is_array()) return out;
  for (const nlohmann::json& entry : *list) {
    // An entry of any other shape is skipped on its own, so one bad entry does not lose the
    // others.
    if (entry.is_array() && entry.size() == 2 && entry[0].is_number_unsigned() &&
        entry[1].is_string()) {
      out.emplace_back(entry[0].get<uint32_t>(), entry[1].get<std::string>());
    }
  }
  return out;
}

void recordTarget(uint32_t id, const std::string& target) {
  const std::filesystem::path& own = home();
  auto targets = recordedTargets(own);
  // Dropping any earlier entry with the same identifier keeps one entry per identifier, and
  // appending keeps the list oldest first.
  std::erase_if(targets, [id](const auto& entry) { return entry.first == id; });
  targets.emplace_back(id, target);
  // Trims from the front: with 33 entries the oldest goes, leaving the latest 32.
  if (targets.size() > kKeptTargets) targets.erase(targets.begin(), targets.end() - kKeptTargets);
  // Each pair becomes a two-element JSON array, the shape recordedTargets accepts. The replace
  // handler turns invalid UTF-8 in a target into replacement characters instead of throwing.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [known, place] : targets) list.push_back({known, place});
  (void)writeFileAtomically(targetsFile(own),
                            list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

std::optional<std::string> sessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return std::string(address);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return std::nullopt;
  // The fallback is used only when the runtime folder holds a socket named bus; stat follows
  // links, so a link to a socket also counts.
  std::string socket = std::string(runtime) + "/bus";
  struct stat info {};
  if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  // The escaping needs the desktop module, so without the module there is no address even when the
  // socket exists.
  const DesktopTable* desktop = desktopModule();
  if (desktop == nullptr) return std::nullopt;
  return "unix:path=" + desktop->escapeBusAddressValue(socket);
}

// Without an address or the module it returns false before contacting anything.
bool showNotification(const DesktopNotification& notification, double timeout) {
  std::optional<std::string> bus = sessionBusAddress();
  if (!bus) return false;
  const DesktopTable* desktop = desktopModule();
  if (desktop == nullptr) return false;
  // Works on a copy, so an empty icon can be filled with ours without touching the caller's value.
  DesktopNotification shown = notification;
  if (shown.icon.empty()) shown.icon = notificationIcon();
  const uint32_t id = desktop->showNotification(*bus, shown, timeout);
  // The module reports failure as identifier 0, so only a nonzero identifier counts as shown and
  // gets its target recorded.
  if (id == 0) return false;
  if (!notification.target.empty()) recordTarget(id, notification.target);
  return true;
}

// Scans the whole list; recordTarget writes one entry per identifier, so the first match is the
// one recorded last.
std::optional<std::string> notificationTarget(unsigned id, const std::filesystem::path& home) {
  for (const auto& [known, target] : recordedTargets(home)) {
    if (known == id) return target;
  }
  return std::nullopt;
}

const std::string& notificationIcon() {
  // Computed once, on first use, in a static initializer that C++ runs once even across threads,
  // so the filesystem is checked once per process.
  static const std::string icon = [] {
    std::error_code ec;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path file =
        executable.parent_path().parent_path() / "Resources/AppIcon.png";
    // For an executable at X/MacOS/name the file is X/Resources/AppIcon.png. An error reading the
    // link, a parent folder not named MacOS, or a missing file gives the theme name instead.
    if (!ec && executable.parent_path().filename() == "MacOS" &&
        std::filesystem::is_regular_file(file, ec)) {
      return file.string();
    }
    return std::string("local.orlea.zirta");
  }();
  return icon;
}

// Same address and module checks as showNotification; false when either is missing.
bool nameHasOwner(const std::string& name) {
  std::optional<std::string> bus = sessionBusAddress();
  if (!bus) return false;
  const DesktopTable* desktop = desktopModule();
  return desktop != nullptr && desktop->nameHasOwner(*bus, name);
}

// Same checks; false when there is no address or no module.
bool askToQuit(const std::string& name) {
  std::optional<std::string> bus = sessionBusAddress();
  if (!bus) return false;
  const DesktopTable* desktop = desktopModule();
  return desktop != nullptr && desktop->askToQuit(*bus, name);
}

}  // namespace zirta::platform
