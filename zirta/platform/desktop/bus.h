// One private connection to a D-Bus bus, opened within a time limit and closed with the object,
// shared by the desktop module's calls on the session bus. The time lost to connections and calls
// that failed is counted for the whole process: a bus or a server that does not answer costs at
// most kBusWaitBudget seconds in all, whatever the number of calls. A connection belongs to the
// thread that made it; the count is atomic, so calls on different threads are safe.
#pragma once

#include <gio/gio.h>

#include <string>

namespace zirta::platform::desktop {

// How long one call on the bus may wait for its answer, in milliseconds.
inline constexpr int kBusCallMs = 5000;
// How long connecting to the bus (the handshake and the bus's greeting) may take. A local bus
// daemon answers at once; a peer that accepts and then stays silent must not hold the run.
inline constexpr int kConnectMs = 5000;

class Bus {
 public:
  // Connects within `timeoutMs` (at most kConnectMs) and what is left of the process's budget; a
  // bus that does not answer in time counts as no bus.
  Bus(const std::string& address, int timeoutMs);
  ~Bus();
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  explicit operator bool() const { return connection_ != nullptr; }
  GDBusConnection* connection() const { return connection_; }

  // What connecting and the calls so far left of the time given to the constructor, for the call
  // that follows.
  int leftMs() const;

  // The answer of one method call, owned by the caller, or null when the call failed; it waits
  // at most `timeoutMs`, what the Bus was given and what the process's budget still allows. On a
  // failure `errorName` (when given) receives the D-Bus name of the error the peer answered, or
  // "". `parameters` (a floating reference, or null) is consumed.
  GVariant* call(const char* name, const char* path, const char* interface, const char* method,
                 GVariant* parameters, const char* replyType, GDBusCallFlags flags, int timeoutMs,
                 std::string* errorName = nullptr);

 private:
  gint64 startUs_;
  int timeoutMs_;
  GDBusConnection* connection_ = nullptr;
};

}  // namespace zirta::platform::desktop
