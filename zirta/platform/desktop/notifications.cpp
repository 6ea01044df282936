#include <gio/gio.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "zirta/platform/desktop/desktop.h"

namespace zirta::platform::desktop {

namespace {

constexpr const char* kAppName = "Orlea";
constexpr const char* kDesktopEntry = "local.orlea.zirta";
constexpr int kBusCallMs = 5000;

// How long connecting to the bus (the handshake and the bus's greeting) may take. A local bus
// daemon answers at once; a peer that accepts and then stays silent must not hold the run.
constexpr int kConnectMs = 5000;
// After a cancelled handshake, how long we wait for its worker to give up.
constexpr int kCancelGraceMs = 1000;

// One asynchronous connection attempt, finished on the context it was started from.
struct Attempt {
  GDBusConnection* connection = nullptr;
  bool finished = false;
};

void attemptFinished(GObject*, GAsyncResult* result, gpointer data) {
  auto* attempt = static_cast<Attempt*>(data);
  attempt->connection = g_dbus_connection_new_for_address_finish(result, nullptr);
  attempt->finished = true;
}

gboolean wakeUp(gpointer) { return G_SOURCE_REMOVE; }

// Iterates `context` until `attempt` finished or `untilUs` (monotonic) passed.
void iterateUntil(GMainContext* context, const Attempt& attempt, gint64 untilUs) {
  while (!attempt.finished) {
    gint64 leftUs = untilUs - g_get_monotonic_time();
    if (leftUs <= 0) return;
    GSource* timer = g_timeout_source_new(static_cast<guint>((leftUs + 999) / 1000));
    g_source_set_callback(timer, wakeUp, nullptr, nullptr);
    g_source_attach(timer, context);
    g_main_context_iteration(context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
  }
}

// Connects to the bus at `address` within `timeoutMs`, or gives null. The synchronous GIO call
// waits without limit for a peer that accepts and never answers the handshake, so the
// connection is made asynchronously on a private context and cancelled at the deadline.
GDBusConnection* connectWithin(const std::string& address, int timeoutMs) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  auto* attempt = new Attempt;
  GCancellable* cancellable = g_cancellable_new();
  g_dbus_connection_new_for_address(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable, attemptFinished, attempt);
  iterateUntil(context, *attempt, g_get_monotonic_time() + gint64{timeoutMs} * 1000);
  if (!attempt->finished) {
    g_cancellable_cancel(cancellable);
    iterateUntil(context, *attempt, g_get_monotonic_time() + gint64{kCancelGraceMs} * 1000);
  }
  g_main_context_pop_thread_default(context);
  g_object_unref(cancellable);
  if (!attempt->finished) {
    // The worker still holds the attempt and the context: leave both to it rather than block.
    return nullptr;
  }
  GDBusConnection* connection = attempt->connection;
  delete attempt;
  g_main_context_unref(context);
  return connection;
}

// A private connection to the session bus, closed and released with the object.
class Bus {
 public:
  // Connects within `timeoutMs`; a bus that does not answer in time counts as no bus.
  Bus(const std::string& address, int timeoutMs)
      : startUs_(g_get_monotonic_time()),
        timeoutMs_(timeoutMs),
        connection_(connectWithin(address, std::min(timeoutMs, kConnectMs))) {}
  ~Bus() {
    if (connection_ == nullptr) return;
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  explicit operator bool() const { return connection_ != nullptr; }

  // What connecting left of the time given to the constructor, for the call that follows.
  int leftMs() const {
    const gint64 spentMs = (g_get_monotonic_time() - startUs_) / 1000;
    return static_cast<int>(std::max<gint64>(1, timeoutMs_ - spentMs));
  }

  // The answer of one method call, owned by the caller, or null when the call failed.
  // `parameters` (a floating reference) is consumed.
  GVariant* call(const char* name, const char* path, const char* interface, const char* method,
                 GVariant* parameters, const char* replyType, GDBusCallFlags flags, int timeoutMs) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, name, path, interface, method, parameters,
        replyType ? G_VARIANT_TYPE(replyType) : nullptr, flags, timeoutMs, nullptr, &error);
    g_clear_error(&error);
    return reply;
  }

 private:
  gint64 startUs_;
  int timeoutMs_;
  GDBusConnection* connection_ = nullptr;
};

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

// Whether the server reads markup in bodies: it then lists "body-markup" among its capabilities.
bool readsBodyMarkup(Bus& bus, int timeoutMs) {
  GVariant* reply = bus.call("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                             "org.freedesktop.Notifications", "GetCapabilities", nullptr, "(as)",
                             G_DBUS_CALL_FLAGS_NONE, timeoutMs);
  if (reply == nullptr) return false;
  bool markup = false;
  GVariantIter* capabilities = nullptr;
  g_variant_get(reply, "(as)", &capabilities);
  const gchar* capability = nullptr;
  while (g_variant_iter_next(capabilities, "&s", &capability)) {
    if (g_strcmp0(capability, "body-markup") == 0) markup = true;
  }
  g_variant_iter_free(capabilities);
  g_variant_unref(reply);
  return markup;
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

bool showNotification(const std::string& busAddress, const DesktopNotification& notification,
                      double timeout) {
  if (!g_utf8_validate(notification.title.c_str(), -1, nullptr) ||
      !g_utf8_validate(notification.body.c_str(), -1, nullptr)) {
    return false;
  }
  Bus bus(busAddress, static_cast<int>(std::clamp(timeout, 0.0, 3600.0) * 1000));
  if (!bus) return false;
  guint32 replaces = 0;
  {
    std::lock_guard lock(shown().lock);
    auto it = shown().ids.find(notification.identifier);
    if (it != shown().ids.end()) replaces = it->second;
  }
  // Bodies carry text from messages and feeds: a server that reads markup must not read theirs.
  const std::string body = readsBodyMarkup(bus, static_cast<int>(timeout * 1000))
                               ? escapeMarkup(notification.body)
                               : notification.body;
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kDesktopEntry));
  GVariant* parameters =
      g_variant_new("(susss@asa{sv}i)", kAppName, replaces, "", notification.title.c_str(),
                    body.c_str(), g_variant_new_strv(nullptr, 0), &hints, -1);
  // The server may be started on demand by the bus, so the first call can take a while.
  GVariant* reply = bus.call("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                             "org.freedesktop.Notifications", "Notify", parameters, "(u)",
                             G_DBUS_CALL_FLAGS_NONE, bus.leftMs());
  if (reply == nullptr) return false;
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  std::lock_guard lock(shown().lock);
  // Identifiers carry the second of sending: only the latest few can ever be reused.
  if (shown().ids.size() >= 64) shown().ids.clear();
  shown().ids[notification.identifier] = id;
  return true;
}

bool busAnswers(const std::string& busAddress) {
  Bus bus(busAddress, kConnectMs);
  return static_cast<bool>(bus);
}

bool nameHasOwner(const std::string& busAddress, const std::string& name) {
  if (!g_dbus_is_name(name.c_str())) return false;
  Bus bus(busAddress, kBusCallMs);
  if (!bus) return false;
  GVariant* reply = bus.call(
      "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name.c_str()), "(b)", G_DBUS_CALL_FLAGS_NONE, bus.leftMs());
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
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
