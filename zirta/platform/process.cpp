// One thread watches the program: it polls both pipes for at most one step at a time and, between
// reads, asks the kernel whether the child has exited without reaping it (waitid with WNOWAIT).
// The exited child stays unreaped until the very end, so its pid and process group stay reserved
// and signalling the group can never reach a stranger. The pipes are made close-on-exec, so a
// program launched at the same moment by another thread cannot inherit our write ends.
#include "zirta/platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <thread>

extern char** environ;

namespace zirta::platform {

namespace {

// Spawn attributes for a child with default signal actions and no blocked signals, whatever this
// process ignores, plus `extraFlags` (its own process group or session).
void initCleanSpawn(posix_spawnattr_t& attr, short extraFlags) {
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(
      &attr, static_cast<short>(extraFlags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
}

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kPollStep = milliseconds(100);
constexpr auto kTerminateStep = milliseconds(50);
constexpr auto kIdleStep = milliseconds(20);
constexpr auto kGrace = std::chrono::seconds(2);

struct Spawned {
  pid_t pid;
  int out;
  int err;  // -1 when standard error is not captured
};

// The environment the program gets: ours with `overrides` set over it.
std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    bool overridden = std::any_of(overrides.begin(), overrides.end(), [&](const auto& o) {
      return entry.size() > o.first.size() && entry.starts_with(o.first) &&
             entry[o.first.size()] == '=';
    });
    if (!overridden) env.emplace_back(entry);
  }
  for (const auto& [name, value] : overrides) env.push_back(name + "=" + value);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

std::optional<Spawned> spawn(const std::string& path, const std::vector<std::string>& args,
                             const ProcessOptions& options) {
  int out[2];
  int err[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  if (options.captureStandardError && pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return std::nullopt;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (options.captureStandardError) {
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (!options.workingFolder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
  }

  // Default signal actions and no blocked signals, whatever this process ignores, and a process
  // group of its own so that what it starts can be stopped with it.
  posix_spawnattr_t attr;
  initCleanSpawn(attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);

  std::vector<std::string> argStrings{path};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv = pointers(argStrings);
  std::vector<std::string> envStrings;
  std::vector<char*> envp;
  if (!options.environment.empty()) {
    envStrings = environmentWith(options.environment);
    envp = pointers(envStrings);
  }

  pid_t pid = -1;
  int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(),
                       envp.empty() ? environ : envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(out[1]);
  if (err[1] >= 0) close(err[1]);
  if (rc != 0) {
    close(out[0]);
    if (err[0] >= 0) close(err[0]);
    return std::nullopt;
  }
  return Spawned{pid, out[0], err[0]};
}

// Drains both pipes into the result; owns their read ends. A pipe given as -1 counts as closed.
class Readers {
 public:
  Readers(int out, int err, size_t limit, ProcessResult& result)
      : fds_{out, err}, sinks_{&result.out, &result.err}, limit_(limit), cut_(&result.outputCut) {}
  ~Readers() {
    for (int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  Readers(const Readers&) = delete;
  Readers& operator=(const Readers&) = delete;

  bool finished() const { return fds_[0] < 0 && fds_[1] < 0; }

  // Reads what arrives within `wait`. Once both pipes are closed it only sleeps, briefly: the
  // caller is then waiting for an exit that is usually a moment away.
  void pump(Clock::duration wait) {
    auto ms = std::chrono::ceil<milliseconds>(std::max(wait, Clock::duration::zero()));
    if (finished()) ms = std::min(ms, kIdleStep);
    pollfd p[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};  // negative fds are skipped
    if (poll(p, 2, static_cast<int>(ms.count())) <= 0) return;
    for (int i = 0; i < 2; ++i) {
      if (fds_[i] < 0 || p[i].revents == 0) continue;
      char buffer[65536];
      ssize_t n = read(fds_[i], buffer, sizeof buffer);
      if (n > 0) {
        std::string& sink = *sinks_[i];
        const size_t room = limit_ - std::min(limit_, sink.size());
        if (static_cast<size_t>(n) > room) *cut_ = true;
        sink.append(buffer, std::min(room, static_cast<size_t>(n)));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(fds_[i]);
        fds_[i] = -1;
      }
    }
  }

 private:
  int fds_[2];
  std::string* sinks_[2];
  size_t limit_;
  bool* cut_;
};

bool hasExited(pid_t pid) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return true;  // reaped by someone else
  }
  return info.si_pid == pid;
}

int reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Clock::duration until(Clock::time_point end, Clock::duration step) {
  return std::min(step, end - Clock::now());
}

}  // namespace

ProcessResult runProcess(const std::string& path, const std::vector<std::string>& args,
                         double timeout, const ProcessOptions& options) {
  ProcessResult result;
  auto spawned = spawn(path, args, options);
  if (!spawned) return result;
  result.started = true;
  const pid_t pid = spawned->pid;
  Readers readers(spawned->out, spawned->err, options.outputLimit, result);

  auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(std::max(timeout, 0.0)));
  bool exited = hasExited(pid);
  while (!exited && Clock::now() < deadline) {
    readers.pump(until(deadline, kPollStep));
    exited = hasExited(pid);
  }

  if (!exited) {
    result.timedOut = true;
    kill(-pid, SIGTERM);
    auto terminateEnd = Clock::now() + kGrace;
    while (!exited && Clock::now() < terminateEnd) {
      readers.pump(until(terminateEnd, kTerminateStep));
      exited = hasExited(pid);
    }
    if (!exited) kill(-pid, SIGKILL);
  }

  if (!result.timedOut || options.awaitOutputAfterTimeout) {
    auto readEnd = Clock::now() + kGrace;
    while (!readers.finished() && Clock::now() < readEnd) {
      readers.pump(until(readEnd, kPollStep));
    }
  }
  result.outputHeldOpen = !readers.finished();
  // What the program left behind still holds its output and has no reader any more.
  if (result.outputHeldOpen || result.timedOut) kill(-pid, SIGKILL);
  int status = reap(pid);
  if (!result.timedOut) result.status = status;
  return result;
}

bool startDetached(const std::string& path, const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  initCleanSpawn(attr, POSIX_SPAWN_SETSID);
  std::vector<std::string> argStrings{path};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv = pointers(argStrings);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

std::optional<std::string> findOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr || name.empty() || name.find('/') != std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view folders = path;
  while (!folders.empty()) {
    size_t colon = folders.find(':');
    std::string_view folder = folders.substr(0, colon);
    // An empty entry means the current folder, which nobody chose for a mail application.
    if (!folder.empty() && folder.front() == '/') {
      std::string candidate = std::string(folder) + "/" + std::string(name);
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
  }
  return std::nullopt;
}

}  // namespace zirta::platform
