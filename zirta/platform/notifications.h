// Desktop notifications and running applications through the session bus: the notification
// server (org.freedesktop.Notifications) shows our alerts, and an application counts as running
// while some connection owns the bus name equal to its identifier, as GApplication does. Every
// call opens its own connection and closes it, so calls are thread-safe and never launch a bus:
// without one, nothing is shown and nothing runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zirta::platform {

// The session bus address: $DBUS_SESSION_BUS_ADDRESS when set, else $XDG_RUNTIME_DIR/bus when
// that socket exists; nothing otherwise.
std::optional<std::string> sessionBusAddress();

// The urgency levels of the freedesktop notification hints.
enum class Urgency : unsigned char { kLow = 0, kNormal = 1, kCritical = 2 };

struct DesktopNotification {
  std::string title;
  std::string body;
  // A notification with the identifier of one shown earlier by this process replaces it.
  std::string identifier;
  Urgency urgency = Urgency::kNormal;
  // The freedesktop category ("im.received", "email.arrived", "network.error", ...); empty: none.
  std::string category;
  // Where a click on the notification opens the window (a conversation's key, a star); empty:
  // no action. Sent as the default action where the server lists "actions".
  std::string target;
  // The label of a button that opens the same place ("Apri"); empty: the click alone.
  std::string openLabel;
  // The icon's file or theme name, as app_icon and the "image-path" hint; empty: ours.
  std::string icon;
};

// The longest that calls to a bus or a notification server which do not answer may cost one
// process in all: once spent, every later call fails at once.
inline constexpr double kBusWaitBudget = 5;

// Shows `notification` as the application "Orlea" (desktop entry local.orlea.zirta, our icon),
// waiting at most `timeout` seconds for the server. The server must already run: a bus that
// would start one on demand is never asked to. False when there is no session bus, no
// notification server, or the server answers with an error or not in time: the desktop refused
// the notification.
bool showNotification(const DesktopNotification& notification, double timeout = kBusWaitBudget);

// The place recorded for the notification the server knows as `id`, shown to the user of `home`
// with a target (the last 32 are kept in "notifiche.json" of the cache folder); nothing when it is
// not known.
std::optional<std::string> notificationTarget(unsigned id, const std::filesystem::path& home);

// Our icon for notifications: the bundle's Contents/Resources/AppIcon.png beside the running
// executable when it exists, else the icon name "local.orlea.zirta" of the installed theme.
const std::string& notificationIcon();

// True when a connection on the session bus owns `name`, an application identifier such as
// "local.trelvo.dynamic". False without a bus.
bool nameHasOwner(const std::string& name);

// Asks the application that owns `name` to quit through its "quit" action (a normal request, not
// a forced one). Never starts the application. False when nobody owns the name, there is no
// bus, or the application answers with an error.
bool askToQuit(const std::string& name);

}  // namespace zirta::platform
