#include "testing/scene_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "testing/private_bus.h"
#include "testing/temp_home.h"
#include "zirta/platform/desktop_module.h"

extern char** environ;

namespace zirta::testing {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generous: a loaded machine with two cores starts WebKit slowly under the sanitizers.
constexpr auto kLinesWait = std::chrono::seconds(180);
constexpr auto kEndWait = std::chrono::seconds(60);

std::map<std::string, std::string> environment(const fs::path& home, const SceneOptions& options,
                                               const std::string& bus) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const char* name : {"ORLEA_DEMO", "ORLEA_HOUR", "ORLEA_WELCOME", "ORLEA_DEBUG_JS",
                           "ORLEA_SHOT", "WAYLAND_DISPLAY"}) {
    vars.erase(name);
  }
  vars["HOME"] = home.string();
  // Every place under the home, ours and WebKit's: ~/.config, ~/.local/share, ~/.cache.
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) vars.erase(name);
  vars["XDG_RUNTIME_DIR"] = (home / "run").string();
  vars["DBUS_SESSION_BUS_ADDRESS"] = bus;
  // No accessibility bus and no settings daemon on a private bus: do not wait for them.
  vars["NO_AT_BRIDGE"] = "1";
  vars["GSETTINGS_BACKEND"] = "memory";
  vars["ORLEA_DEBUG"] = "1";
  vars["ORLEA_WAIT"] = "0";
  if (options.script) vars["ORLEA_DEBUG_JS"] = *options.script;
  if (options.shot) vars["ORLEA_SHOT"] = options.shot->string();
  for (const auto& [name, value] : options.env) vars[name] = value;
  return vars;
}

// The rest of the line that begins with `word` and a space, once that line is complete.
std::optional<std::string> lineOf(const std::string& out, const std::string& word) {
  size_t at = 0;
  for (;;) {
    const size_t end = out.find('\n', at);
    if (end == std::string::npos) return std::nullopt;
    const std::string_view line(out.data() + at, end - at);
    if (line.starts_with(word + " ")) return std::string(line.substr(word.size() + 1));
    at = end + 1;
  }
}

enum class Read { kSome, kNothing, kEnd };

// Appends what comes within `wait` to `out`.
Read readSome(int fd, std::string& out, std::chrono::milliseconds wait) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return Read::kNothing;
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    out.append(buffer, static_cast<size_t>(n));
    return Read::kSome;
  }
  return n < 0 && errno == EINTR ? Read::kNothing : Read::kEnd;
}

SceneRun runOnce(const fs::path& home, const SceneOptions& options) {
  SceneRun run;
  PrivateBus bus;
  if (!bus.started()) return run;
  const std::shared_ptr<void> standIns = options.onBus ? options.onBus(bus.address()) : nullptr;
  fs::create_directories(home / "run");
  fs::permissions(home / "run", fs::perms::owner_all);

  const std::map<std::string, std::string> vars = environment(home, options, bus.address());
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : vars) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string executable = (builtBundle() / "Contents/MacOS/zirta").string();
  char* argv[] = {executable.data(), nullptr};

  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, so that WebKit's helper processes go with it when a run hangs.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(pipefd[1]);
  if (spawned != 0) {
    close(pipefd[0]);
    return run;
  }

  const auto linesBy = Clock::now() + kLinesWait;
  bool open = true;
  while (open && Clock::now() < linesBy) {
    run.probe = lineOf(run.out, "ORLEA_PROBE");
    run.shot = lineOf(run.out, "ORLEA_SHOT");
    if (run.probe && (run.shot || !options.shot)) break;
    open = readSome(pipefd[0], run.out, std::chrono::milliseconds(200)) != Read::kEnd;
  }

  if (options.startTwice && run.probe) {
    const RunResult second = runProgram(executable, {}, home, vars);
    if (!second.stopped) run.secondStatus = second.status;
    run.secondOut = second.out;
  }

  const platform::DesktopTable* desktop = platform::desktopModule();
  if (desktop != nullptr) desktop->askToQuit(bus.address(), "local.orlea.zirta");
  const auto endBy = Clock::now() + kEndWait;
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < endBy) {
    if (open) {
      open = readSome(pipefd[0], run.out, std::chrono::milliseconds(100)) != Read::kEnd;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  if (ended == pid) {
    run.quit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  } else {
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  // WebKit's helper processes end with the application; any left over go now.
  kill(-pid, SIGKILL);
  while (open && readSome(pipefd[0], run.out, std::chrono::milliseconds(0)) == Read::kSome) {
  }
  close(pipefd[0]);
  run.probe = lineOf(run.out, "ORLEA_PROBE");
  run.shot = lineOf(run.out, "ORLEA_SHOT");
  return run;
}

}  // namespace

SceneRun runScene(const fs::path& home, const SceneOptions& options) {
  // With several tests starting WebKit at once the X server may turn a connection away, and
  // the program then reports no display: such a start is tried again.
  SceneRun run;
  for (int attempt = 0; attempt < 3; ++attempt) {
    run = runOnce(home, options);
    if (run.probe || run.out.find("nessuno schermo disponibile") == std::string::npos) break;
  }
  return run;
}

}  // namespace zirta::testing
