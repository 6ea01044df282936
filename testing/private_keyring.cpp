/*
 * Brings up gnome-keyring-daemon on a PrivateBus and runs secret-tool and gdbus against it. The
 * constructor checks, in order, that the bus started, that the daemon is installed and that a
 * temporary folder can be made. It then spawns the daemon and polls through the desktop module
 * until the daemon owns org.freedesktop.secrets; the first step that fails leaves its reason in
 * problem_ and ready_ false. Child processes go through start(), which lays environment() over
 * this process's environment, and through finish(), which reaps them. sharedKeyring() keeps one
 * instance per process.
 */
#include "testing/private_keyring.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "zirta/platform/desktop_module.h"

extern char** environ;

namespace zirta::testing {

namespace {

constexpr const char* kKeyringDaemon = "/usr/bin/gnome-keyring-daemon";
constexpr const char* kSecretTool = "/usr/bin/secret-tool";
constexpr const char* kGdbus = "/usr/bin/gdbus";
constexpr const char* kSecretsName = "org.freedesktop.secrets";

// The environment of this process with `extra` set over it.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& extra) {
  // A map makes `extra` override inherited names and drops entries without '='; the result comes
  // out sorted by name.
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    auto eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : extra) vars[name] = value;
  std::vector<std::string> out;
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

// Starts `argv` with `input` written to its standard input (then closed), its standard output
// on `output` (a pipe's writing end) or /dev/null and its errors on /dev/null. The child's pid,
// or -1.
pid_t start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const std::string& input, int output = -1) {
  // envp and argv point into these strings, which must outlive posix_spawn.
  std::vector<std::string> envStrings = environmentWith(env);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = args;
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int pipefd[2];
  // The pipe feeds the child's standard input; close-on-exec leaves the child only the copy on
  // descriptor 0.
  if (pipe2(pipefd, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[0], 0);
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so args[0] must be a full path, as the constants above are.
  int rc = posix_spawn(&pid, argStrings[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipefd[0]);
  if (rc == 0 && !input.empty()) {
    // A child that leaves early closes the pipe; its status tells the rest.
    (void)!write(pipefd[1], input.data(), input.size());
  }
  // Closing the write end gives the child end-of-file once `input` is written.
  close(pipefd[1]);
  return rc == 0 ? pid : -1;
}

int finish(pid_t pid) {
  // A failed start's -1 returns -1 without waiting.
  if (pid <= 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A normal exit gives its code; a child killed by SIGTERM (15) gives 128 + 15 = 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

PrivateKeyring::PrivateKeyring() {
  if (!bus_.started()) {
    problem_ = "dbus-daemon did not start";
    return;
  }
  if (access(kKeyringDaemon, X_OK) != 0) {
    problem_ = "gnome-keyring-daemon is not installed";
    return;
  }
  std::string pattern = "/tmp/zirta-keyring-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    problem_ = "no temporary folder";
    return;
  }
  folder_ = pattern;
  std::filesystem::create_directories(folder_ / "data");
  std::filesystem::create_directories(folder_ / "run");
  // replace leaves the runtime folder with owner permissions only (0700).
  std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  // The password of the new login collection is the empty line on standard input.
  pid_ = start({kKeyringDaemon, "--foreground", "--unlock", "--components=secrets"}, environment(),
               "\n");
  if (pid_ <= 0) {
    problem_ = "gnome-keyring-daemon did not start";
    return;
  }
  const platform::DesktopTable* desktop = platform::desktopModule();
  if (desktop == nullptr) {
    problem_ = "the desktop module is missing";
    return;
  }
  // Readiness, not timing: the daemon owns the name once it serves.
  for (int i = 0; i < 200 && !ready_; ++i) {
    ready_ = desktop->nameHasOwner(bus_.address(), kSecretsName);
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ready_) problem_ = "gnome-keyring-daemon never took " + std::string(kSecretsName);
}

PrivateKeyring::~PrivateKeyring() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // finish() reaps the daemon after SIGTERM.
    finish(pid_);
  }
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

// start() lays these three variables over the inherited environment, pointing children at this bus
// and at folders under folder_.
std::map<std::string, std::string> PrivateKeyring::environment() const {
  return {{"DBUS_SESSION_BUS_ADDRESS", bus_.address()},
          {"XDG_DATA_HOME", (folder_ / "data").string()},
          {"XDG_RUNTIME_DIR", (folder_ / "run").string()}};
}

int PrivateKeyring::secretTool(const std::vector<std::string>& args, const std::string& input,
                               std::string* output) const {
  std::vector<std::string> argv{kSecretTool};
  argv.insert(argv.end(), args.begin(), args.end());
  // Without `output`, the child's standard output goes to /dev/null.
  if (output == nullptr) return finish(start(argv, environment(), input));
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) return -1;
  pid_t pid = start(argv, environment(), input, pipefd[1]);
  // The parent closes its copy of the write end so the read loop ends when the child exits; the
  // output is drained before reaping.
  close(pipefd[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(pipefd[0], buffer, sizeof buffer)) > 0;) output->append(buffer, n);
  close(pipefd[0]);
  return finish(pid);
}

bool PrivateKeyring::lockDefault() const {
  // Calls Lock on the login collection and counts only gdbus exit status 0 as success.
  return finish(
             start({kGdbus, "call", "--session", "--dest", kSecretsName, "--object-path",
                    "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock",
                    "['/org/freedesktop/secrets/collection/login']"},
                   environment(), "")) == 0;
}

const PrivateKeyring& sharedKeyring() {
  // Destroyed at exit, which stops its daemons.
  static const PrivateKeyring keyring;
  // A function-local static runs this lambda only once, so only the first call sets the variable,
  // and only when the keyring started.
  static const bool pointed = [] {
    if (keyring.started()) setenv("DBUS_SESSION_BUS_ADDRESS", keyring.busAddress().c_str(), 1);
    return true;
  }();
  (void)pointed;
  return keyring;
}

}  // namespace zirta::testing
