#include "zirta/platform/desktop/bus.h"

#include <algorithm>
#include <atomic>

#include "zirta/platform/notifications.h"

namespace zirta::platform::desktop {

namespace {

// The time this process has lost to connections and calls that failed, in microseconds.
std::atomic<gint64> lostUs{0};

// Less than this left of the budget counts as none: no call is begun that could hardly finish.
constexpr gint64 kShortestWaitMs = 250;

int budgetLeftMs() {
  const gint64 left = static_cast<gint64>(kBusWaitBudget * 1000) - lostUs.load() / 1000;
  return static_cast<int>(left < kShortestWaitMs ? 0 : left);
}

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

}  // namespace

Bus::Bus(const std::string& address, int timeoutMs)
    : startUs_(g_get_monotonic_time()), timeoutMs_(std::min(timeoutMs, budgetLeftMs())) {
  if (timeoutMs_ > 0) connection_ = connectWithin(address, std::min(timeoutMs_, kConnectMs));
  if (connection_ == nullptr) lostUs += g_get_monotonic_time() - startUs_;
}

Bus::~Bus() {
  if (connection_ == nullptr) return;
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
}

int Bus::leftMs() const {
  const gint64 spentMs = (g_get_monotonic_time() - startUs_) / 1000;
  return static_cast<int>(std::max<gint64>(1, timeoutMs_ - spentMs));
}

GVariant* Bus::call(const char* name, const char* path, const char* interface, const char* method,
                    GVariant* parameters, const char* replyType, GDBusCallFlags flags,
                    int timeoutMs, std::string* errorName) {
  if (errorName != nullptr) errorName->clear();
  const int limitMs = std::min({timeoutMs, leftMs(), budgetLeftMs()});
  if (limitMs <= 0) {
    if (parameters != nullptr) g_variant_unref(g_variant_ref_sink(parameters));
    return nullptr;
  }
  const gint64 startUs = g_get_monotonic_time();
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, name, path, interface, method, parameters,
      replyType ? G_VARIANT_TYPE(replyType) : nullptr, flags, limitMs, nullptr, &error);
  if (errorName != nullptr && error != nullptr && g_dbus_error_is_remote_error(error)) {
    gchar* remote = g_dbus_error_get_remote_error(error);
    *errorName = remote != nullptr ? remote : "";
    g_free(remote);
  }
  g_clear_error(&error);
  if (reply == nullptr) lostUs += g_get_monotonic_time() - startUs;
  return reply;
}

}  // namespace zirta::platform::desktop
