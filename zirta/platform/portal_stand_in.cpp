/*
 * Runs a fake portal settings service on a private GLib main context, served by a thread of its
 * own. own() fills State, starts serve() on that thread and blocks on a promise until the thread
 * reports whether it holds the bus name. onCall answers from State::scheme and may schedule
 * change(). The destructor stops the loop from that context and joins the thread.
 */
#include "zirta/platform/portal_stand_in.h"

#include <gio/gio.h>

#include <future>
#include <thread>

namespace zirta::platform {

namespace {

constexpr const char* kName = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";
constexpr const char* kXml = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s"/><arg type="s"/><arg type="v"/>
    </signal>
  </interface>
</node>)";

}  // namespace

// Its address is the user data of both the object registration and the timer, so it must outlive
// the serving thread; the destructor joins the thread before state_ is freed.
struct PortalStandIn::State {
  std::string address;
  uint32_t scheme = 0;
  // Holds a value only when the setting should change once; change() dereferences it, and is
  // scheduled only when it is set.
  std::optional<uint32_t> later;
  int afterMs = 1500;
  bool asked = false;
  GDBusConnection* connection = nullptr;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;

  static gboolean change(gpointer data) {
    auto* self = static_cast<State*>(data);
    self->scheme = *self->later;
    g_dbus_connection_emit_signal(self->connection, nullptr, kPath, kInterface, "SettingChanged",
                                  g_variant_new("(ssv)", "org.freedesktop.appearance",
                                                "color-scheme", g_variant_new_uint32(self->scheme)),
                                  nullptr);
    return G_SOURCE_REMOVE;
  }

  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                     const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                     gpointer data) {
    auto* self = static_cast<State*>(data);
    const gchar* space = nullptr;
    const gchar* key = nullptr;
    g_variant_get(parameters, "(&s&s)", &space, &key);
    if (g_strcmp0(space, "org.freedesktop.appearance") != 0 ||
        g_strcmp0(key, "color-scheme") != 0) {
      g_dbus_method_invocation_return_dbus_error(
          invocation, "org.freedesktop.portal.Error.NotFound", "Requested setting not found");
      return;
    }
    GVariant* value = g_variant_new_uint32(self->scheme);
    // Read wraps the value in one more variant than ReadOne, as the portal does.
    if (g_strcmp0(method, "Read") == 0) value = g_variant_new_variant(value);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    if (!self->asked && self->later) {
      GSource* timer = g_timeout_source_new(static_cast<guint>(self->afterMs));
      g_source_set_callback(timer, &State::change, self, nullptr);
      g_source_attach(timer, self->context);
      g_source_unref(timer);
    }
    self->asked = true;
  }

  void serve(std::promise<bool>& ready) {
    // Making the context the thread default before connecting makes the connection deliver
    // incoming method calls to this thread's loop.
    g_main_context_push_thread_default(context);
    connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    guint registration = 0;
    bool owned = false;
    if (connection != nullptr) {
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
      static const GDBusInterfaceVTable vtable = {&State::onCall, nullptr, nullptr, {}};
      // The object is registered before the name is requested, so a client that sees the name
      // appear finds Settings already answering.
      registration = g_dbus_connection_register_object(connection, kPath, node->interfaces[0],
                                                       &vtable, this, nullptr, nullptr);
      g_dbus_node_info_unref(node);
      // Only a reply of 1 counts as owning the name; an error, or no reply within 5000 ms, leaves
      // owned false.
      GVariant* reply = g_dbus_connection_call_sync(
          connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", kName, 4u), G_VARIANT_TYPE("(u)"),
          G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (reply != nullptr) {
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
        owned = answer == 1;
      }
    }
    // Set before the loop starts, since own() blocks on this future until it has a value.
    ready.set_value(owned);
    // Without the name the loop never runs: the thread tears down at once, and the destructor's
    // quit source is simply never dispatched.
    if (owned) g_main_loop_run(loop);
    if (connection != nullptr) {
      if (registration != 0) g_dbus_connection_unregister_object(connection, registration);
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
    g_main_context_pop_thread_default(context);
  }
};

std::unique_ptr<PortalStandIn> PortalStandIn::own(const std::string& address, uint32_t scheme,
                                                  std::optional<uint32_t> later, int afterMs) {
  auto state = std::make_unique<State>();
  state->address = address;
  state->scheme = scheme;
  state->later = later;
  state->afterMs = afterMs;
  state->context = g_main_context_new();
  state->loop = g_main_loop_new(state->context, FALSE);
  std::promise<bool> ready;
  std::future<bool> owned = ready.get_future();
  State* raw = state.get();
  state->thread = std::thread([raw, promise = std::move(ready)]() mutable { raw->serve(promise); });
  // Built before waiting, so that on failure its destructor still joins the finished thread
  // instead of leaving a joinable std::thread to terminate the process.
  std::unique_ptr<PortalStandIn> standIn(new PortalStandIn(std::move(state)));
  if (!owned.get()) return nullptr;
  return standIn;
}

PortalStandIn::PortalStandIn(std::unique_ptr<State> state) : state_(std::move(state)) {}

PortalStandIn::~PortalStandIn() {
  // Quitting through an idle source on the loop's own context makes the quit run on the serving
  // thread. join then waits for serve() to close the connection before the loop and context are
  // freed.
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

}  // namespace zirta::platform
