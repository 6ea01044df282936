/*
 * Runs a D-Bus service on the bus at a given address from a thread and GLib main context of its
 * own. It claims org.freedesktop.Notifications, answers the calls declared in kInterfaces, and
 * records each Notify call as printed text. It also recomputes an Inhibited property from a
 * configuration file whenever a ConfigChanged signal arrives. NotifyMonitor instead makes a
 * connection a bus monitor whose filter collects every Notify call seen on the bus. Both keep
 * their data in a State behind a mutex, so the owner's accessors can read from another thread
 * while the bus threads write.
 */
#include "zirta/platform/server_stand_in.h"

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

namespace zirta::platform {

namespace {

// serve registers interfaces[0] at /org/freedesktop/Notifications and interfaces[1] at the second
// object path, so the order of the two interfaces here must match. Notify takes eight arguments
// and returns a uint32 id.
constexpr const char* kInterfaces = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <property name="Inhibited" type="b" access="read"/>
  </interface>
  <interface name="fr.emersion.Mako">
    <method name="ListModes"><arg type="as" direction="out"/></method>
    <method name="SetModes"><arg type="as" direction="in"/></method>
  </interface>
</node>)";

// Plasma's reading of its own file: the group's Until in the comma form, local time; any other
// form is ignored, as Plasma ignores it.
bool inhibitedBy(const std::filesystem::path& file, double now) {
  // An unreadable file yields no lines and so returns false.
  std::ifstream in(file);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    // A section header decides whether the following lines belong to [DoNotDisturb]; keys in any
    // other section are skipped.
    if (!line.empty() && line[0] == '[') {
      inside = line == "[DoNotDisturb]";
      continue;
    }
    if (!inside || line.rfind("Until=", 0) != 0) continue;
    tm parts{};
    char rest = 0;
    // The trailing %c catches anything after the seconds: a line with extra text makes sscanf
    // return 7, and only exactly 6 fields count. The first Until line in the section decides the
    // result either way.
    if (std::sscanf(line.c_str() + 6, "%d,%d,%d,%d,%d,%d%c", &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &rest) != 6) {
      return false;
    }
    // The file holds a full year and a 1-based month, while tm wants years since 1900 and a
    // 0-based month; tm_isdst of -1 lets mktime work out daylight saving itself.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    parts.tm_isdst = -1;
    // A positive `now` replaces the clock, so a caller can fix the time; zero or a negative value
    // means the current time.
    return static_cast<double>(mktime(&parts)) >
           (now > 0 ? now : static_cast<double>(time(nullptr)));
  }
  return false;
}

}  // namespace

// Shared by the serving thread's callbacks and the owner's accessors. `lock` guards notifications,
// modes, inhibited, nextId and unanswered.
struct ServerStandIn::State {
  std::string address;
  ServerStandInOptions options;
  mutable std::mutex lock;
  std::vector<std::string> notifications;
  std::vector<std::string> modes = {"default"};
  bool inhibited = false;
  uint32_t nextId = 1;
  std::vector<GDBusMethodInvocation*> unanswered;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;

  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                     const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                     gpointer data) {
    auto* self = static_cast<State*>(data);
    std::lock_guard guard(self->lock);
    // In silent mode every call is held with an extra reference and never answered, so callers get
    // no reply before their own time-out. The references are dropped only when serve ends.
    if (self->options.silent) {
      self->unanswered.push_back(G_DBUS_METHOD_INVOCATION(g_object_ref(invocation)));
      return;
    }
    const std::string name = method;
    GVariant* reply = nullptr;
    if (name == "Notify") {
      gchar* text = g_variant_print(parameters, TRUE);
      self->notifications.push_back(text);
      g_free(text);
      // Ids count up from 1, one for each Notify.
      reply = g_variant_new("(u)", self->nextId++);
    } else if (name == "GetCapabilities") {
      const gchar* capabilities[] = {"body", "actions", nullptr};
      reply = g_variant_new("(^as)", capabilities);
    } else if (name == "GetServerInformation") {
      // Only the first field comes from the options; the vendor, version and specification version
      // are fixed.
      reply = g_variant_new("(ssss)", self->options.serverName.c_str(), "zirta", "1", "1.2");
    } else if (name == "ListModes") {
      GVariantBuilder list;
      g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
      for (const std::string& mode : self->modes) g_variant_builder_add(&list, "s", mode.c_str());
      reply = g_variant_new("(as)", &list);
    } else if (name == "SetModes") {
      // The whole list is replaced. "&s" borrows each string from the variant, so it is copied
      // into the vector before the iterator is freed.
      GVariantIter* iter = nullptr;
      g_variant_get(parameters, "(as)", &iter);
      self->modes.clear();
      const gchar* mode = nullptr;
      while (g_variant_iter_next(iter, "&s", &mode)) self->modes.emplace_back(mode);
      g_variant_iter_free(iter);
    }
    // SetModes leaves `reply` null, which sends an empty reply, matching its lack of out
    // arguments.
    g_dbus_method_invocation_return_value(invocation, reply);
  }

  static GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar*, GError**, gpointer data) {
    auto* self = static_cast<State*>(data);
    std::lock_guard guard(self->lock);
    // Inhibited is the only declared property, so the property name is not checked.
    return g_variant_new_boolean(self->inhibited);
  }

  static void onConfigChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar*, GVariant*, gpointer data) {
    auto* self = static_cast<State*>(data);
    // The file is read without the lock; only the assignment of the result is guarded.
    const bool now = inhibitedBy(self->options.plasmaConfig, self->options.plasmaNow);
    std::lock_guard guard(self->lock);
    self->inhibited = now;
  }

  // Pushing `context` as the thread default makes the connection dispatch its callbacks on this
  // thread's loop. The promise is set once name ownership is known, so own() blocks only until
  // then, and the loop runs only when the name was won.
  void serve(std::promise<bool>& ready) {
    g_main_context_push_thread_default(context);
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    guint registrations[2] = {0, 0};
    guint subscription = 0;
    bool owned = false;
    if (connection != nullptr) {
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaces, nullptr);
      static const GDBusInterfaceVTable vtable = {
          &State::onCall, &State::onGetProperty, nullptr, {}};
      registrations[0] =
          g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                            node->interfaces[0], &vtable, this, nullptr, nullptr);
      registrations[1] = g_dbus_connection_register_object(
          connection, "/fr/emersion/Mako", node->interfaces[1], &vtable, this, nullptr, nullptr);
      g_dbus_node_info_unref(node);
      // The subscription exists only when a configuration path was given, and it matches just the
      // ConfigChanged signal on /plasmanotifyrc.
      if (!options.plasmaConfig.empty()) {
        subscription = g_dbus_connection_signal_subscribe(
            connection, nullptr, "org.kde.kconfig.notify", "ConfigChanged", "/plasmanotifyrc",
            nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &State::onConfigChanged, this, nullptr);
      }
      // Flag 4: do not queue; answer 1: we are the primary owner.
      GVariant* reply = g_dbus_connection_call_sync(
          connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (reply != nullptr) {
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
        owned = answer == 1;
      }
    }
    ready.set_value(owned);
    if (owned) g_main_loop_run(loop);
    // Teardown runs after the loop has quit, or right away when the name was not won: the
    // subscription and registrations go first, then the connection is closed.
    if (connection != nullptr) {
      if (subscription != 0) g_dbus_connection_signal_unsubscribe(connection, subscription);
      for (guint r : registrations) {
        if (r != 0) g_dbus_connection_unregister_object(connection, r);
      }
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
    for (GDBusMethodInvocation* invocation : unanswered) g_object_unref(invocation);
    g_main_context_pop_thread_default(context);
  }
};

// The context and loop exist before the thread starts. The thread gets a raw pointer, which stays
// valid because the returned object owns the State and its destructor joins the thread.
std::unique_ptr<ServerStandIn> ServerStandIn::own(const std::string& address,
                                                  ServerStandInOptions options) {
  auto state = std::make_unique<State>();
  state->address = address;
  state->options = std::move(options);
  state->context = g_main_context_new();
  state->loop = g_main_loop_new(state->context, FALSE);
  std::promise<bool> ready;
  std::future<bool> owned = ready.get_future();
  State* raw = state.get();
  state->thread = std::thread([raw, promise = std::move(ready)]() mutable { raw->serve(promise); });
  // The State is wrapped before waiting, so when the name is not won, returning nullptr destroys
  // standIn. Its destructor joins the thread, which has already left serve without running the
  // loop.
  std::unique_ptr<ServerStandIn> standIn(new ServerStandIn(std::move(state)));
  if (!owned.get()) return nullptr;
  return standIn;
}

ServerStandIn::ServerStandIn(std::unique_ptr<State> state) : state_(std::move(state)) {}

ServerStandIn::~ServerStandIn() {
  // The quit request is posted as an idle source on the State's own context, so it runs on the
  // serving thread. The thread is joined before the loop and context are released, because serve
  // uses both until it returns.
  GSource* quit = g_idle_source_new();
  g_source_set_callback(
      quit,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      state_->loop, nullptr);
  g_source_attach(quit, state_->context);
  g_source_unref(quit);
  state_->thread.join();
  g_main_loop_unref(state_->loop);
  g_main_context_unref(state_->context);
}

std::vector<std::string> ServerStandIn::notifications() const {
  std::lock_guard guard(state_->lock);
  return state_->notifications;
}

std::vector<std::string> ServerStandIn::modes() const {
  std::lock_guard guard(state_->lock);
  return state_->modes;
}

// The new list is what later ListModes calls return, until a SetModes call replaces it.
void ServerStandIn::setModes(std::vector<std::string> modes) {
  std::lock_guard guard(state_->lock);
  state_->modes = std::move(modes);
}

bool ServerStandIn::inhibited() const {
  std::lock_guard guard(state_->lock);
  return state_->inhibited;
}

// `seen` is signalled after each recorded Notify, waking callers blocked in notifications().
struct NotifyMonitor::State {
  GDBusConnection* connection = nullptr;
  guint filter = 0;
  mutable std::mutex lock;
  std::condition_variable seen;
  std::vector<std::string> notifications;

  // Runs on GDBus's worker thread for every message the monitor receives.
  static GDBusMessage* onMessage(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                 gpointer data) {
    auto* self = static_cast<State*>(data);
    // Only what was watched is kept from GDBus, which would answer a call: a monitor that sends
    // anything is disconnected. The answer to BecomeMonitor itself goes through.
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
      return message;
    }
    if (g_strcmp0(g_dbus_message_get_member(message), "Notify") == 0) {
      GVariant* body = g_dbus_message_get_body(message);
      gchar* text = body != nullptr ? g_variant_print(body, TRUE) : g_strdup("");
      {
        std::lock_guard guard(self->lock);
        self->notifications.push_back(text);
      }
      self->seen.notify_all();
      g_free(text);
    }
    g_object_unref(message);
    return nullptr;
  }
};

std::unique_ptr<NotifyMonitor> NotifyMonitor::watch(const std::string& address) {
  auto state = std::make_unique<State>();
  state->connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (state->connection == nullptr) return nullptr;
  // The filter is installed before BecomeMonitor, so no message that arrives after the switch is
  // missed. The match rule limits monitoring to Notify calls on the notifications interface.
  state->filter =
      g_dbus_connection_add_filter(state->connection, &State::onMessage, state.get(), nullptr);
  const gchar* rules[] = {
      "type='method_call',interface='org.freedesktop.Notifications',member='Notify'", nullptr};
  GVariant* reply = g_dbus_connection_call_sync(
      state->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
      "org.freedesktop.DBus.Monitoring", "BecomeMonitor", g_variant_new("(^asu)", rules, 0u),
      nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  // On refusal the filter and connection are undone here, because no NotifyMonitor exists yet
  // whose destructor would do it.
  if (reply == nullptr) {
    g_dbus_connection_remove_filter(state->connection, state->filter);
    g_dbus_connection_close_sync(state->connection, nullptr, nullptr);
    g_object_unref(state->connection);
    return nullptr;
  }
  g_variant_unref(reply);
  return std::unique_ptr<NotifyMonitor>(new NotifyMonitor(std::move(state)));
}

NotifyMonitor::NotifyMonitor(std::unique_ptr<State> state) : state_(std::move(state)) {}

NotifyMonitor::~NotifyMonitor() {
  // Closed first, so that no message reaches the filter once it is removed.
  g_dbus_connection_close_sync(state_->connection, nullptr, nullptr);
  g_dbus_connection_remove_filter(state_->connection, state_->filter);
  g_object_unref(state_->connection);
}

// Waits up to `seconds` for at least `count` calls, then returns every one recorded, which may be
// more than asked, or fewer after a time-out. A count of 0 returns at once.
std::vector<std::string> NotifyMonitor::notifications(size_t count, double seconds) const {
  std::unique_lock guard(state_->lock);
  state_->seen.wait_for(guard, std::chrono::duration<double>(seconds),
                        [&] { return state_->notifications.size() >= count; });
  return state_->notifications;
}

}  // namespace zirta::platform
