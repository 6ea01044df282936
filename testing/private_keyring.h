// A private keyring for the tests of secrets: a private session bus with its own
// gnome-keyring-daemon (secrets only, its login collection unlocked with an empty password) in
// fresh data and runtime folders. libsecret keeps the first bus a process uses for the life of
// the process, so a test process has one keyring: sharedKeyring() starts it on first use and
// points DBUS_SESSION_BUS_ADDRESS at it from then on.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/private_bus.h"

namespace zirta::testing {

class PrivateKeyring {
 public:
  PrivateKeyring();
  ~PrivateKeyring();
  PrivateKeyring(const PrivateKeyring&) = delete;
  PrivateKeyring& operator=(const PrivateKeyring&) = delete;

  // False when dbus-daemon or gnome-keyring-daemon is missing or the keyring did not come up.
  bool started() const { return ready_; }
  // Why it did not start.
  const std::string& problem() const { return problem_; }
  const std::string& busAddress() const { return bus_.address(); }
  // The environment under which other programs (secret-tool, zirta) reach this keyring.
  std::map<std::string, std::string> environment() const;

  // Runs secret-tool with `args` on this keyring, `input` on its standard input; its exit status.
  // Its standard output goes to `output` when given.
  int secretTool(const std::vector<std::string>& args, const std::string& input = "",
                 std::string* output = nullptr) const;
  // Locks or unlocks the default collection. True when the keyring did it without prompting.
  bool lockDefault() const;

 private:
  PrivateBus bus_;
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  bool ready_ = false;
  std::string problem_;
};

// The process's keyring, started on first use and pointed at by DBUS_SESSION_BUS_ADDRESS for the
// rest of the process.
const PrivateKeyring& sharedKeyring();

}  // namespace zirta::testing
