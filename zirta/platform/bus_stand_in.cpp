#include "zirta/platform/bus_stand_in.h"

#include <gio/gio.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace zirta::platform {

namespace {

constexpr const char* kInterfaces = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
  <interface name="org.kde.KWallet">
    <method name="networkWallet"><arg type="s" direction="out"/></method>
    <method name="isOpen">
      <arg type="s" direction="in"/><arg type="b" direction="out"/>
    </method>
    <method name="open">
      <arg type="s" direction="in"/><arg type="x" direction="in"/><arg type="s" direction="in"/>
      <arg type="i" direction="out"/>
    </method>
    <method name="hasEntry">
      <arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="b" direction="out"/>
    </method>
    <method name="readPassword">
      <arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.Application">
    <method name="Activate"><arg type="a{sv}" direction="in"/></method>
    <method name="Open">
      <arg type="as" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="in"/>
    </method>
    <method name="ActivateAction">
      <arg type="s" direction="in"/><arg type="av" direction="in"/>
      <arg type="a{sv}" direction="in"/>
    </method>
  </interface>
</node>)";

// The object path at which a GApplication with identifier `name` serves its interface.
std::string applicationPath(const std::string& name) {
  std::string path = "/" + name;
  for (char& c : path) {
    if (c == '.') c = '/';
    if (c == '-') c = '_';
  }
  return path;
}

}  // namespace

struct BusStandIn::State {
  std::string address;
  std::string name;
  mutable std::mutex lock;
  std::vector<std::string> calls;
  std::vector<std::string> capabilities;
  uint32_t nextId = 1;
  bool silent = false;
  std::atomic<GDBusConnection*> connection{nullptr};
  std::vector<GDBusMethodInvocation*> held;
  bool walletOpen = false;
  std::string walletPassword;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;

  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                     const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                     gpointer data) {
    auto* self = static_cast<State*>(data);
    gchar* text = g_variant_print(parameters, TRUE);
    std::string method_name = method;
    uint32_t id = 0;
    {
      std::lock_guard guard(self->lock);
      if (self->silent ||
          (method_name != "GetCapabilities" && method_name != "GetServerInformation")) {
        self->calls.push_back(method_name + " " + text);
      }
      if (method_name == "Notify") id = self->nextId++;
    }
    g_free(text);
    if (self->silent) {
      self->held.push_back(invocation);
      return;
    }
    GVariant* reply = nullptr;
    std::lock_guard guard(self->lock);
    if (method_name == "networkWallet") {
      reply = g_variant_new("(s)", "kdewallet");
    } else if (method_name == "isOpen") {
      reply = g_variant_new("(b)", self->walletOpen);
    } else if (method_name == "open") {
      reply = g_variant_new("(i)", self->walletOpen ? 7 : -1);
    } else if (method_name == "hasEntry") {
      const gchar* folder = nullptr;
      const gchar* entry = nullptr;
      g_variant_get(parameters, "(i&s&s&s)", nullptr, &folder, &entry, nullptr);
      reply = g_variant_new("(b)", !self->walletPassword.empty() &&
                                       g_strcmp0(folder, "Chromium Keys") == 0 &&
                                       g_strcmp0(entry, "Chromium Safe Storage") == 0);
    } else if (method_name == "readPassword") {
      reply = g_variant_new("(s)", self->walletPassword.c_str());
    } else if (method_name == "Notify") {
      reply = g_variant_new("(u)", id);
    } else if (method_name == "GetCapabilities") {
      std::vector<const gchar*> capabilities;
      for (const std::string& c : self->capabilities) capabilities.push_back(c.c_str());
      capabilities.push_back(nullptr);
      reply = g_variant_new("(^as)", capabilities.data());
    } else if (method_name == "GetServerInformation") {
      reply = g_variant_new("(ssss)", "stand-in", "zirta", "1", "1.2");
    }
    g_dbus_method_invocation_return_value(invocation, reply);
  }

  // Runs on the stand-in's thread: connects, takes the name, serves until the loop quits.
  void serve(std::promise<bool>& ready) {
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_clear_error(&error);
    guint registrations[3] = {0, 0, 0};
    bool owned = false;
    if (connection != nullptr) {
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaces, nullptr);
      static const GDBusInterfaceVTable vtable = {&State::onCall, nullptr, nullptr, {}};
      registrations[0] =
          g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                            node->interfaces[0], &vtable, this, nullptr, nullptr);
      registrations[1] =
          g_dbus_connection_register_object(connection, applicationPath(name).c_str(),
                                            node->interfaces[2], &vtable, this, nullptr, nullptr);
      // kwalletd serves at /modules/ and the last part of its name.
      const std::string wallet = "/modules/" + name.substr(name.rfind('.') + 1);
      registrations[2] = g_dbus_connection_register_object(
          connection, wallet.c_str(), node->interfaces[1], &vtable, this, nullptr, nullptr);
      g_dbus_node_info_unref(node);
      // Flag 4: do not queue; answer 1: we are the primary owner.
      GVariant* reply = g_dbus_connection_call_sync(
          connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", name.c_str(), 4u), G_VARIANT_TYPE("(u)"),
          G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (reply != nullptr) {
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
        owned = answer == 1;
      }
    }
    if (owned) this->connection = connection;
    ready.set_value(owned);
    if (owned) g_main_loop_run(loop);
    this->connection = nullptr;
    for (GDBusMethodInvocation* invocation : held) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                 "the stand-in ends");
    }
    if (connection != nullptr) {
      // Released by an answered call, the name is free for the next owner as soon as we return.
      if (owned) {
        GVariant* reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "ReleaseName", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply != nullptr) g_variant_unref(reply);
      }
      for (guint r : registrations) {
        if (r != 0) g_dbus_connection_unregister_object(connection, r);
      }
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
    g_main_context_pop_thread_default(context);
  }
};

std::unique_ptr<BusStandIn> BusStandIn::own(const std::string& address, const std::string& name,
                                            uint32_t firstId, std::vector<std::string> capabilities,
                                            bool silent) {
  if (!g_dbus_is_name(name.c_str()) || g_dbus_is_unique_name(name.c_str())) return nullptr;
  auto state = std::make_unique<State>();
  state->silent = silent;
  state->address = address;
  state->name = name;
  state->nextId = firstId;
  state->capabilities = std::move(capabilities);
  state->context = g_main_context_new();
  state->loop = g_main_loop_new(state->context, FALSE);
  std::promise<bool> ready;
  std::future<bool> owned = ready.get_future();
  State* raw = state.get();
  state->thread = std::thread([raw, promise = std::move(ready)]() mutable { raw->serve(promise); });
  std::unique_ptr<BusStandIn> standIn(new BusStandIn(std::move(state)));
  if (!owned.get()) return nullptr;  // the destructor joins the finished thread
  return standIn;
}

BusStandIn::BusStandIn(std::unique_ptr<State> state) : state_(std::move(state)) {}

BusStandIn::~BusStandIn() {
  // Quitting from a source of the loop's own context cannot race with the loop's start.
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

void BusStandIn::serveWallet(bool open, const std::string& password) {
  std::lock_guard guard(state_->lock);
  state_->walletOpen = open;
  state_->walletPassword = password;
}

void BusStandIn::invokeAction(uint32_t id, const std::string& key) const {
  GDBusConnection* connection = state_->connection;
  if (connection == nullptr) return;
  g_dbus_connection_emit_signal(connection, nullptr, "/org/freedesktop/Notifications",
                                "org.freedesktop.Notifications", "ActionInvoked",
                                g_variant_new("(us)", id, key.c_str()), nullptr);
  g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

std::vector<std::string> BusStandIn::calls() const {
  std::lock_guard guard(state_->lock);
  return state_->calls;
}

}  // namespace zirta::platform
