// A stand-in for the peers this system talks to on the session bus, for tests: it owns one bus
// name and answers as a notification server (org.freedesktop.Notifications), as a GApplication
// (org.freedesktop.Application) and as KWallet's daemon (org.kde.KWallet, at /modules/ and the
// name's last part) would, recording every call it receives. It
// serves on a thread of its own until destroyed. Thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zirta::platform {

class BusStandIn {
 public:
  // Connects to the bus at `address` and takes `name`; the notification server's Notify answers
  // firstId, firstId + 1, ... and GetCapabilities lists `capabilities`. A `silent` stand-in
  // answers no call at all (a server that hangs) and records every one, questions too. Null
  // when the bus cannot be reached or the name is already owned (the bus did not make us its
  // primary owner).
  static std::unique_ptr<BusStandIn> own(const std::string& address, const std::string& name,
                                         uint32_t firstId = 1,
                                         std::vector<std::string> capabilities = {"body"},
                                         bool silent = false);
  ~BusStandIn();
  BusStandIn(const BusStandIn&) = delete;
  BusStandIn& operator=(const BusStandIn&) = delete;

  // Every call received so far that acts (the questions GetCapabilities and
  // GetServerInformation are left out), in order, as the method name and its arguments in
  // GVariant text form: "Notify ('Orlea', uint32 0, '', 'title', ...)".
  std::vector<std::string> calls() const;

  // The wallet it serves: open or closed, and the password of the entry "Chromium Safe Storage"
  // in the folder "Chromium Keys" (empty: no such entry). Closed and empty at first.
  void serveWallet(bool open, const std::string& password);

  // Emits the notification server's ActionInvoked(id, key), as a server does when the user
  // clicks a notification or one of its buttons. Any thread.
  void invokeAction(uint32_t id, const std::string& key) const;

  struct State;

 private:
  explicit BusStandIn(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace zirta::platform
