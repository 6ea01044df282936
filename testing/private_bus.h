// A private D-Bus session bus for one test: its own dbus-daemon with no activatable services, so
// that names owned or missing on it are exactly those the test arranges, whatever else runs on
// the machine. The daemon is stopped when the object is destroyed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace zirta::testing {

class PrivateBus {
 public:
  // `services`, when given, is a folder of D-Bus service files the bus may start on demand.
  explicit PrivateBus(const std::filesystem::path& services = {});
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // False when dbus-daemon is missing or did not start.
  bool started() const { return !address_.empty(); }
  // The address to put in DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }

 private:
  std::filesystem::path folder_;
  std::string address_;
  pid_t pid_ = -1;
};

// Points DBUS_SESSION_BUS_ADDRESS of this process at `address` for its lifetime, then restores
// the previous value. Use only while no other thread of the test reads the environment.
class ScopedBusAddress {
 public:
  explicit ScopedBusAddress(const std::string& address);
  ~ScopedBusAddress();
  ScopedBusAddress(const ScopedBusAddress&) = delete;
  ScopedBusAddress& operator=(const ScopedBusAddress&) = delete;

 private:
  bool had_ = false;
  std::string previous_;
};

}  // namespace zirta::testing
