// A stand-in notification server for the tests of the desktop's Do Not Disturb: it owns
// org.freedesktop.Notifications on a bus, names itself as the server it plays (GNOME Shell,
// Plasma, mako or any other), records the notifications it receives, and serves what that server
// serves for Do Not Disturb: Plasma's "Inhibited", following the time in plasmanotifyrc that it
// reads again at every KConfig change signal, as Plasma does; mako's modes. A silent one answers
// nothing at all. Serves on a thread of its own until destroyed; thread-safe.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zirta::platform {

struct ServerStandInOptions {
  std::string serverName = "stand-in";  // answered by GetServerInformation
  // Plasma's configuration file, read at each ConfigChanged on /plasmanotifyrc; empty: none.
  std::filesystem::path plasmaConfig;
  // The moment Plasma compares that time with (seconds since 1970); 0: the real clock.
  double plasmaNow = 0;
  // Never answers a call: every call waits for its own time limit.
  bool silent = false;
};

class ServerStandIn {
 public:
  // Null when the bus cannot be reached or the name is already owned.
  static std::unique_ptr<ServerStandIn> own(const std::string& address,
                                            ServerStandInOptions options);
  ~ServerStandIn();
  ServerStandIn(const ServerStandIn&) = delete;
  ServerStandIn& operator=(const ServerStandIn&) = delete;

  // The arguments of every Notify received, in GVariant text form.
  std::vector<std::string> notifications() const;
  // mako's active modes (at first "default", as mako starts).
  std::vector<std::string> modes() const;
  void setModes(std::vector<std::string> modes);
  // Plasma's state as its last reading of plasmanotifyrc found it.
  bool inhibited() const;

  struct State;

 private:
  explicit ServerStandIn(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Watches a bus as a monitor and records every Notify call that crosses it, whoever serves it:
// what a real server was sent. Records from its own thread until destroyed; thread-safe.
class NotifyMonitor {
 public:
  // Null when the bus cannot be reached or refuses to make us a monitor.
  static std::unique_ptr<NotifyMonitor> watch(const std::string& address);
  ~NotifyMonitor();
  NotifyMonitor(const NotifyMonitor&) = delete;
  NotifyMonitor& operator=(const NotifyMonitor&) = delete;

  // The arguments of every Notify seen so far, in GVariant text form; waits up to `seconds` for
  // at least `count` of them.
  std::vector<std::string> notifications(size_t count = 0, double seconds = 0) const;

  struct State;

 private:
  explicit NotifyMonitor(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace zirta::platform
