/*
 * Runs a dbus-daemon of its own for one test and swaps the session bus variable around it. The
 * constructor writes a configuration into a fresh /tmp folder, spawns the daemon with --nofork so
 * the pid it keeps is the daemon itself, and reads the address the daemon prints on descriptor 3.
 * The destructor terminates and reaps that pid and removes the folder. ScopedBusAddress records
 * DBUS_SESSION_BUS_ADDRESS, sets it, and later puts it back or removes it.
 */
#include "testing/private_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

extern char** environ;

namespace zirta::testing {

namespace {

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";

// A session bus that lets everyone own and call everything, and starts no service on demand
// except those of `services`.
std::string configuration(const std::filesystem::path& socket,
                          const std::filesystem::path& services) {
  // Listens on a socket named bus inside the folder, adds a servicedir only when `services` is
  // non-empty, and allows every send, eavesdrop and ownership.
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:path=" +
         socket.string() +
         "</listen>\n"
         "  <auth>EXTERNAL</auth>\n" +
         (services.empty() ? std::string()
                           : "  <servicedir>" + services.string() + "</servicedir>\n") +
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

}  // namespace

PrivateBus::PrivateBus(const std::filesystem::path& services) {
  // Each early return leaves address_ empty, so started() reports false.
  if (access(kDaemon, X_OK) != 0) return;
  std::string pattern = "/tmp/zirta-bus-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return;
  folder_ = pattern;
  std::filesystem::path config = folder_ / "bus.conf";
  std::ofstream(config) << configuration(folder_ / "bus", services);

  int pipefd[2];
  // Both ends are close-on-exec; the dup2 to descriptor 3 makes a copy without that flag, so the
  // daemon inherits only descriptor 3.
  if (pipe2(pipefd, O_CLOEXEC) != 0) return;
  std::string configArg = "--config-file=" + config.string();
  std::string printArg = "--print-address=3";
  char* argv[] = {const_cast<char*>(kDaemon), configArg.data(), const_cast<char*>("--nofork"),
                  printArg.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 3);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // As root it complains that it cannot raise its file limit; nothing a test cares about.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawn(&pid_, kDaemon, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, the read below sees end-of-file if the daemon exits
  // without printing.
  close(pipefd[1]);
  if (rc != 0) {
    pid_ = -1;
    close(pipefd[0]);
    return;
  }
  // The daemon prints its address once it listens.
  std::string line;
  char c;
  pollfd wait{pipefd[0], POLLIN, 0};
  while (poll(&wait, 1, 10000) > 0 && read(pipefd[0], &c, 1) == 1 && c != '\n') line += c;
  close(pipefd[0]);
  // pid_ stays set here, so the destructor still stops a daemon that printed nothing.
  if (line.empty()) return;
  address_ = line;
}

PrivateBus::~PrivateBus() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Reaping the child keeps it from lingering as a zombie.
    waitpid(pid_, &status, 0);
  }
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

ScopedBusAddress::ScopedBusAddress(const std::string& address) {
  if (const char* value = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    had_ = true;
    previous_ = value;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

ScopedBusAddress::~ScopedBusAddress() {
  if (had_) {
    setenv("DBUS_SESSION_BUS_ADDRESS", previous_.c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

}  // namespace zirta::testing
