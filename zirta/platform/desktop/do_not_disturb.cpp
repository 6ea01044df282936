// The bus calls behind the desktops' Do Not Disturb switches: which notification server runs,
// boolean properties (dunst's "paused", Plasma's "Inhibited"), xfconf's properties, mako's modes
// and KConfig's change signal. Every call opens its own connection and waits at most `timeout`
// seconds in all. Calls on org.freedesktop.Notifications never start a server: the bus would
// start whichever daemon's service file it picks.
#include <gio/gio.h>

#include <algorithm>

#include "zirta/platform/desktop/bus.h"
#include "zirta/platform/desktop/desktop.h"

namespace zirta::platform::desktop {

namespace {

// The standard notification name, used both as the bus name and as the interface of
// GetServerInformation.
constexpr const char* kServerName = "org.freedesktop.Notifications";
constexpr const char* kXfconfName = "org.xfce.Xfconf";
constexpr const char* kXfconfPath = "/org/xfce/Xfconf";
// The D-Bus error name xfconfd answers for a property never set; xfconfBoolean compares the error
// from Bus::call against it.
constexpr const char* kPropertyNotFound = "org.xfce.Xfconf.Error.PropertyNotFound";
constexpr const char* kMakoPath = "/fr/emersion/Mako";
constexpr const char* kMakoInterface = "fr.emersion.Mako";

// Seconds to milliseconds, clamped: 0 or a negative timeout becomes 1 ms, 2.5 becomes 2500, and
// anything above 60 becomes 60000.
int milliseconds(double timeout) {
  return static_cast<int>(std::clamp(timeout, 0.001, 60.0) * 1000);
}

// Whether the bus's own daemon says some connection owns `name`.
bool owned(Bus& bus, const char* name) {
  // bus.leftMs() hands over only what is left of the time given to the Bus, so this check and the
  // call that follows share one timeout.
  GVariant* reply = bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                             "(b)", G_DBUS_CALL_FLAGS_NONE, bus.leftMs());
  // A failed check counts as no owner, so callers treat an unreachable bus daemon like an absent
  // server.
  if (reply == nullptr) return false;
  gboolean answer = FALSE;
  g_variant_get(reply, "(b)", &answer);
  g_variant_unref(reply);
  return answer;
}

// A call on the running notification server only: never a start on demand.
GVariant* callServer(Bus& bus, const char* path, const char* interface, const char* method,
                     GVariant* parameters, const char* replyType) {
  if (!owned(bus, kServerName)) {
    // Bus::call consumes parameters. When that call is skipped, the floating reference is sunk and
    // dropped here so the value is not leaked.
    if (parameters != nullptr) g_variant_unref(g_variant_ref_sink(parameters));
    return nullptr;
  }
  // NO_AUTO_START keeps the bus from launching a service even if the owner left between the check
  // and this call.
  return bus.call(kServerName, path, interface, method, parameters, replyType,
                  G_DBUS_CALL_FLAGS_NO_AUTO_START, bus.leftMs());
}

}  // namespace

std::optional<std::string> notificationServerName(const std::string& busAddress, double timeout) {
  Bus bus(busAddress, milliseconds(timeout));
  if (!bus) return std::nullopt;
  // GetServerInformation takes no arguments, hence null parameters; the reply type makes GDBus
  // reject an answer of any other shape.
  GVariant* reply = callServer(bus, "/org/freedesktop/Notifications", kServerName,
                               "GetServerInformation", nullptr, "(ssss)");
  if (reply == nullptr) return std::nullopt;
  const gchar* name = nullptr;
  // &s borrows the strings from the reply, so the name is copied before the reply is released;
  // nullptr skips the three later fields.
  g_variant_get(reply, "(&s&s&s&s)", &name, nullptr, nullptr, nullptr);
  std::string result = name != nullptr ? name : "";
  g_variant_unref(reply);
  return result;
}

std::optional<bool> serverProperty(const std::string& busAddress, const std::string& path,
                                   const std::string& interface, const std::string& property,
                                   double timeout) {
  // A malformed path or interface name would be refused by GDBus, so it is checked before
  // connecting and costs no connection.
  if (!g_variant_is_object_path(path.c_str()) || !g_dbus_is_interface_name(interface.c_str())) {
    return std::nullopt;
  }
  Bus bus(busAddress, milliseconds(timeout));
  if (!bus) return std::nullopt;
  GVariant* reply = callServer(bus, path.c_str(), "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", interface.c_str(), property.c_str()), "(v)");
  if (reply == nullptr) return std::nullopt;
  GVariant* value = nullptr;
  // The variant comes out as a new reference and is released along with the reply; a value that is
  // not a boolean gives nothing.
  g_variant_get(reply, "(v)", &value);
  std::optional<bool> result;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) result = g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return result;
}

bool setServerProperty(const std::string& busAddress, const std::string& path,
                       const std::string& interface, const std::string& property, bool value,
                       double timeout) {
  if (!g_variant_is_object_path(path.c_str()) || !g_dbus_is_interface_name(interface.c_str())) {
    return false;
  }
  Bus bus(busAddress, milliseconds(timeout));
  if (!bus) return false;
  GVariant* reply = callServer(
      bus, path.c_str(), "org.freedesktop.DBus.Properties", "Set",
      g_variant_new("(ssv)", interface.c_str(), property.c_str(), g_variant_new_boolean(value)),
      nullptr);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

std::optional<bool> xfconfBoolean(const std::string& busAddress, const std::string& channel,
                                  const std::string& property, double timeout) {
  Bus bus(busAddress, milliseconds(timeout));
  if (!bus) return std::nullopt;
  // error receives the remote D-Bus error name, or stays empty when no peer answered. Only
  // xfconfd's PropertyNotFound is read as off, and any other failure gives nothing.
  std::string error;
  // xfconfd is the session's settings daemon, started on demand by design.
  GVariant* reply = bus.call(kXfconfName, kXfconfPath, kXfconfName, "GetProperty",
                             g_variant_new("(ss)", channel.c_str(), property.c_str()), "(v)",
                             G_DBUS_CALL_FLAGS_NONE, bus.leftMs(), &error);
  // A property never written holds the daemon's default: off.
  if (reply == nullptr)
    return error == kPropertyNotFound ? std::optional<bool>(false) : std::nullopt;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  std::optional<bool> result;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) result = g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return result;
}

bool setXfconfBoolean(const std::string& busAddress, const std::string& channel,
                      const std::string& property, bool value, double timeout) {
  Bus bus(busAddress, milliseconds(timeout));
  if (!bus) return false;
  // The boolean's floating reference is taken by the tuple, which Bus::call consumes.
  GVariant* reply = bus.call(
      kXfconfName, kXfconfPath, kXfconfName, "SetProperty",
      g_variant_new("(ssv)", channel.c_str(), property.c_str(), g_variant_new_boolean(value)),
      nullptr, G_DBUS_CALL_FLAGS_NONE, bus.leftMs());
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

std::optional<std::vector<std::string>> makoModes(const std::string& busAddress, double timeout) {
  Bus bus(busAddress, milliseconds(timeout));
  if (!bus) return std::nullopt;
  GVariant* reply = callServer(bus, kMakoPath, kMakoInterface, "ListModes", nullptr, "(as)");
  if (reply == nullptr) return std::nullopt;
  // An empty list of modes gives an empty vector, unlike a failed call, which gives nothing.
  std::vector<std::string> modes;
  GVariantIter* iter = nullptr;
  // The iterator is a new allocation freed below. Each &s borrows from the reply, and emplace_back
  // copies it.
  g_variant_get(reply, "(as)", &iter);
  const gchar* mode = nullptr;
  while (g_variant_iter_next(iter, "&s", &mode)) modes.emplace_back(mode);
  g_variant_iter_free(iter);
  g_variant_unref(reply);
  return modes;
}

bool setMakoModes(const std::string& busAddress, const std::vector<std::string>& modes,
                  double timeout) {
  // GVariant strings must be valid UTF-8, so a bad mode fails before any connection is opened.
  for (const std::string& mode : modes) {
    if (!g_utf8_validate(mode.c_str(), static_cast<gssize>(mode.size()), nullptr)) return false;
  }
  Bus bus(busAddress, milliseconds(timeout));
  if (!bus) return false;
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const std::string& mode : modes) g_variant_builder_add(&list, "s", mode.c_str());
  // Passing &list ends the builder and moves its array into the tuple.
  GVariant* reply =
      callServer(bus, kMakoPath, kMakoInterface, "SetModes", g_variant_new("(as)", &list), nullptr);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

bool announceConfigChange(const std::string& busAddress, const std::string& file,
                          const std::string& group, const std::string& key, double timeout) {
  // The file name becomes the object path: "kdeglobals" gives "/kdeglobals". A name with a dot or
  // a dash fails the check below, since object paths allow only letters, digits and underscores.
  const std::string path = "/" + file;
  // The group goes in as a string and so must be UTF-8; the key goes in as a bytestring and needs
  // no such check.
  if (!g_variant_is_object_path(path.c_str()) ||
      !g_utf8_validate(group.c_str(), static_cast<gssize>(group.size()), nullptr)) {
    return false;
  }
  Bus bus(busAddress, milliseconds(timeout));
  if (!bus) return false;
  // KConfigWatcher's signal: each changed group with the names of its changed keys.
  GVariantBuilder changes;
  g_variant_builder_init(&changes, G_VARIANT_TYPE("a{saay}"));
  GVariantBuilder keys;
  g_variant_builder_init(&keys, G_VARIANT_TYPE("aay"));
  g_variant_builder_add_value(&keys, g_variant_new_bytestring(key.c_str()));
  // Adding &keys ends that builder and nests its array under the group.
  g_variant_builder_add(&changes, "{saay}", group.c_str(), &keys);
  // The null destination broadcasts the signal rather than sending it to one name.
  if (!g_dbus_connection_emit_signal(bus.connection(), nullptr, path.c_str(),
                                     "org.kde.kconfig.notify", "ConfigChanged",
                                     g_variant_new("(a{saay})", &changes), nullptr)) {
    return false;
  }
  // The signal is queued: it must leave before the connection closes.
  return g_dbus_connection_flush_sync(bus.connection(), nullptr, nullptr);
}

}  // namespace zirta::platform::desktop
