#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "zirta/platform/desktop/bus.h"
#include "zirta/platform/desktop/desktop.h"

namespace zirta::platform::desktop {

namespace {

constexpr const char* kAppName = "Orlea";
constexpr const char* kDesktopEntry = "local.orlea.zirta";
constexpr const char* kServer = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";

// Server identifiers of the notifications this process has shown, by our identifier.
struct Shown {
  std::mutex lock;
  std::map<std::string, guint32> ids;
};

Shown& shown() {
  static Shown instance;
  return instance;
}

// GApplication's object path for an application identifier: "/" and the identifier with dots
// as slashes and dashes as underscores.
std::string applicationPath(const std::string& id) {
  std::string path = "/" + id;
  for (char& c : path) {
    if (c == '.') c = '/';
    if (c == '-') c = '_';
  }
  return path;
}

// What the server says it can show: "body-markup" (it reads markup in bodies), "actions".
struct Capabilities {
  bool markup = false;
  bool actions = false;
};

std::optional<Capabilities> capabilities(Bus& bus) {
  GVariant* reply = bus.call(kServer, kServerPath, kServer, "GetCapabilities", nullptr, "(as)",
                             G_DBUS_CALL_FLAGS_NO_AUTO_START, bus.leftMs());
  if (reply == nullptr) return std::nullopt;
  Capabilities found;
  GVariantIter* list = nullptr;
  g_variant_get(reply, "(as)", &list);
  const gchar* capability = nullptr;
  while (g_variant_iter_next(list, "&s", &capability)) {
    if (g_strcmp0(capability, "body-markup") == 0) found.markup = true;
    if (g_strcmp0(capability, "actions") == 0) found.actions = true;
  }
  g_variant_iter_free(list);
  g_variant_unref(reply);
  return found;
}

bool hasOwner(Bus& bus, const char* name) {
  GVariant* reply = bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                             "(b)", G_DBUS_CALL_FLAGS_NONE, bus.leftMs());
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

// `text` with "&", "<" and ">" written as entities, so a markup-reading server shows them.
std::string escapeMarkup(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string escapeBusAddressValue(const std::string& value) {
  gchar* escaped = g_dbus_address_escape_value(value.c_str());
  std::string result = escaped;
  g_free(escaped);
  return result;
}

uint32_t showNotification(const std::string& busAddress, const DesktopNotification& notification,
                          double timeout) {
  for (const std::string* text :
       {&notification.title, &notification.body, &notification.category, &notification.target,
        &notification.openLabel, &notification.icon}) {
    if (!g_utf8_validate(text->c_str(), -1, nullptr)) return 0;
  }
  Bus bus(busAddress, static_cast<int>(std::clamp(timeout, 0.0, 3600.0) * 1000));
  if (!bus) return 0;
  // Calling a name nobody owns makes the bus start whichever server its service files name.
  if (!hasOwner(bus, kServer)) return 0;
  const std::optional<Capabilities> can = capabilities(bus);
  if (!can) return 0;
  guint32 replaces = 0;
  {
    std::lock_guard lock(shown().lock);
    auto it = shown().ids.find(notification.identifier);
    if (it != shown().ids.end()) replaces = it->second;
  }
  // Bodies carry text from messages and feeds: a server that reads markup must not read theirs.
  const std::string body = can->markup ? escapeMarkup(notification.body) : notification.body;
  std::vector<const char*> actions;
  if (can->actions && !notification.target.empty()) {
    actions = {"default", notification.openLabel.empty() ? "" : notification.openLabel.c_str()};
    if (!notification.openLabel.empty()) {
      actions.insert(actions.end(), {"apri", notification.openLabel.c_str()});
    }
  }
  actions.push_back(nullptr);
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kDesktopEntry));
  g_variant_builder_add(&hints, "{sv}", "urgency",
                        g_variant_new_byte(static_cast<guchar>(notification.urgency)));
  if (!notification.category.empty()) {
    g_variant_builder_add(&hints, "{sv}", "category",
                          g_variant_new_string(notification.category.c_str()));
  }
  if (!notification.icon.empty()) {
    g_variant_builder_add(&hints, "{sv}", "image-path",
                          g_variant_new_string(notification.icon.c_str()));
  }
  GVariant* parameters =
      g_variant_new("(susss^asa{sv}i)", kAppName, replaces, notification.icon.c_str(),
                    notification.title.c_str(), body.c_str(), actions.data(), &hints, -1);
  GVariant* reply = bus.call(kServer, kServerPath, kServer, "Notify", parameters, "(u)",
                             G_DBUS_CALL_FLAGS_NO_AUTO_START, bus.leftMs());
  if (reply == nullptr) return 0;
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  std::lock_guard lock(shown().lock);
  // Identifiers carry the second of sending: only the latest few can ever be reused.
  if (shown().ids.size() >= 64) shown().ids.clear();
  shown().ids[notification.identifier] = id;
  return id;
}

bool busAnswers(const std::string& busAddress) {
  Bus bus(busAddress, kConnectMs);
  return static_cast<bool>(bus);
}

bool nameHasOwner(const std::string& busAddress, const std::string& name) {
  if (!g_dbus_is_name(name.c_str())) return false;
  Bus bus(busAddress, kBusCallMs);
  return bus && hasOwner(bus, name.c_str());
}

bool askToQuit(const std::string& busAddress, const std::string& name) {
  if (!g_dbus_is_name(name.c_str()) || g_dbus_is_unique_name(name.c_str())) return false;
  Bus bus(busAddress, kBusCallMs);
  if (!bus) return false;
  std::string path = applicationPath(name);
  if (!g_variant_is_object_path(path.c_str())) return false;
  GVariantBuilder platformData;
  g_variant_builder_init(&platformData, G_VARIANT_TYPE("a{sv}"));
  GVariant* reply = bus.call(
      name.c_str(), path.c_str(), "org.freedesktop.Application", "ActivateAction",
      g_variant_new("(s@ava{sv})", "quit", g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0),
                    &platformData),
      nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, bus.leftMs());
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace zirta::platform::desktop
