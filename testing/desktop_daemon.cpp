/*
 * Starts a daemon for a test and stops it, and waits for a bus name to gain an owner. The
 * constructor merges this process's environment with the given overrides and spawns argv[0]
 * directly, with stdin, stdout and stderr on /dev/null, as the leader of a new process group. The
 * destructor signals that whole group, SIGTERM first and SIGKILL after about two seconds.
 * waitForOwner points bus calls at the given address while it runs and polls nameHasOwner every 50
 * ms.
 */
#include "testing/desktop_daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "testing/private_bus.h"
#include "zirta/platform/notifications.h"

extern char** environ;

namespace zirta::testing {

DesktopDaemon::DesktopDaemon(const std::vector<std::string>& argv,
                             const std::map<std::string, std::string>& env) {
  // An empty argv or a program that cannot be executed leaves pid_ at -1, so started() is false.
  if (argv.empty() || access(argv[0].c_str(), X_OK) != 0) return;
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    const size_t equals = entry.find('=');
    if (equals != std::string::npos) vars[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  // Given entries replace inherited ones with the same name; the map also sorts the environment by
  // name.
  for (const auto& [k, v] : env) vars[k] = v;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  // These pointers point into envStrings and args, which stay alive until posix_spawn returns.
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Process group 0 makes the child lead a new group whose id is its pid, which lets the
  // destructor signal -pid_ to reach everything it started.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argp[0], &actions, &attributes, argp.data(), envp.data()) == 0) pid_ = pid;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

DesktopDaemon::~DesktopDaemon() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGTERM);
  // 40 checks 50 ms apart give the group about two seconds to exit after SIGTERM.
  for (int i = 0; i < 40; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool waitForOwner(const std::string& address, const std::string& name, double seconds) {
  // Bus calls go to `address` only while `use` lives.
  ScopedBusAddress use(address);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!platform::nameHasOwner(name)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace zirta::testing
