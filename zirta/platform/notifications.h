// Desktop notifications and running applications through the session bus: the notification
// server (org.freedesktop.Notifications) shows our alerts, and an application counts as running
// while some connection owns the bus name equal to its identifier, as GApplication does. Every
// call opens its own connection and closes it, so calls are thread-safe and never launch a bus:
// without one, nothing is shown and nothing runs.
#pragma once

#include <optional>
#include <string>

namespace zirta::platform {

// The session bus address: $DBUS_SESSION_BUS_ADDRESS when set, else $XDG_RUNTIME_DIR/bus when
// that socket exists; nothing otherwise.
std::optional<std::string> sessionBusAddress();

struct DesktopNotification {
  std::string title;
  std::string body;
  // A notification with the identifier of one shown earlier by this process replaces it.
  std::string identifier;
};

// Shows `notification` as the application "Orlea" (desktop entry local.orlea.zirta), waiting at
// most `timeout` seconds for the server. False when there is no session bus, no notification
// server, or the server answers with an error: the desktop refused the notification.
bool showNotification(const DesktopNotification& notification, double timeout = 30);

// True when a connection on the session bus owns `name`, an application identifier such as
// "local.trelvo.dynamic". False without a bus.
bool nameHasOwner(const std::string& name);

// Asks the application that owns `name` to quit through its "quit" action (a normal request, not
// a forced one). Never starts the application. False when nobody owns the name, there is no
// bus, or the application answers with an error.
bool askToQuit(const std::string& name);

}  // namespace zirta::platform
