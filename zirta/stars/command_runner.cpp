// A tool is watched from the calling thread alone: one loop polls the output pipe for at most a
// tenth of a second at a time and, between reads, asks the kernel whether the child has exited
// without reaping it (waitid with WNOWAIT). Keeping the exited child unreaped until the very end
// keeps its pid reserved, so signalling the process group it leads can never hit a stranger.
//
// Deadlines are measured on the steady clock. The pipes are created close-on-exec, so a tool
// launched at the same moment by another thread never inherits our write end and cannot hold our
// output open.
#include "zirta/stars/command_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include "zirta/core/clock.h"
#include "zirta/tides/scan.h"

extern char** environ;

namespace zirta {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kPollStep = milliseconds(100);
constexpr auto kGraceStep = milliseconds(50);
constexpr auto kGrace = std::chrono::seconds(2);

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> toolEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    if (entry.starts_with("PATH=") || entry.starts_with("NO_COLOR=")) continue;
    env.emplace_back(entry);
  }
  env.push_back(std::string("PATH=") + kToolPath);
  env.push_back("NO_COLOR=1");
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

struct Spawned {
  pid_t pid;
  int out;  // read end of the tool's standard output
};

std::optional<Spawned> spawnTool(const std::string& path, const std::vector<std::string>& args) {
  std::error_code ec;
  std::string workDir = std::filesystem::temp_directory_path(ec).string();
  if (ec) workDir = "/tmp";

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());

  // The tool starts with no blocked signals and default actions, whatever this process ignores,
  // and leads a process group of its own so that whatever it starts can be stopped with it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argStrings{path};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<std::string> envStrings = toolEnvironment();
  std::vector<char*> argv = pointers(argStrings);
  std::vector<char*> envp = pointers(envStrings);

  pid_t pid = -1;
  int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return std::nullopt;
  }
  return Spawned{pid, fds[0]};
}

// Collects the tool's output; owns the read end of the pipe.
class OutputReader {
 public:
  explicit OutputReader(int fd) : fd_(fd) {}
  ~OutputReader() { close(fd_); }
  OutputReader(const OutputReader&) = delete;
  OutputReader& operator=(const OutputReader&) = delete;

  // Reads what is available, waiting at most `wait` for something to arrive. Once the pipe is
  // closed it only sleeps, briefly, since the caller is then waiting for the exit alone.
  void pump(Clock::duration wait) {
    auto ms = std::chrono::ceil<milliseconds>(std::max(wait, Clock::duration::zero())).count();
    if (finished_) {
      poll(nullptr, 0, static_cast<int>(std::min<int64_t>(ms, 20)));
      return;
    }
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(ms)) <= 0) return;
    char buffer[65536];
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      data_.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      finished_ = true;
    }
  }

  bool finished() const { return finished_; }
  std::string& data() { return data_; }

 private:
  int fd_;
  bool finished_ = false;
  std::string data_;
};

// Whether the child has exited, leaving it unreaped. A child reaped by someone else (a process
// that ignores SIGCHLD) counts as exited.
bool hasExited(pid_t pid) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return true;
  }
  return info.si_pid == pid;
}

// Reaps the child; nothing when its status cannot be known.
std::optional<int> reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return status;
}

Clock::duration until(Clock::time_point end, Clock::duration step) {
  return std::min(step, end - Clock::now());
}

}  // namespace

std::optional<std::string> run(const std::string& path, const std::vector<std::string>& args,
                               double timeout) {
  if (!isExecutableFile(path)) return std::nullopt;
  auto spawned = spawnTool(path, args);
  if (!spawned) return std::nullopt;
  const pid_t pid = spawned->pid;
  OutputReader reader(spawned->out);

  auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(std::max(timeout, 0.0)));
  bool exited = hasExited(pid);
  while (!exited && Clock::now() < deadline) {
    reader.pump(until(deadline, kPollStep));
    exited = hasExited(pid);
  }

  if (!exited) {
    kill(-pid, SIGTERM);
    auto graceEnd = Clock::now() + kGrace;
    while (!exited && Clock::now() < graceEnd) {
      reader.pump(until(graceEnd, kGraceStep));
      exited = hasExited(pid);
    }
    // Whatever the timed-out tool started goes with it, even what survived the request.
    kill(-pid, SIGKILL);
    reap(pid);
    return std::nullopt;
  }

  auto graceEnd = Clock::now() + kGrace;
  while (!reader.finished() && Clock::now() < graceEnd) {
    reader.pump(until(graceEnd, kPollStep));
  }
  // Something the tool left behind still holds its output: the output is incomplete, and the
  // leftovers have no reader any more.
  if (!reader.finished()) kill(-pid, SIGKILL);
  auto status = reap(pid);
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
  if (!reader.finished()) return std::string();
  return std::move(reader.data());
}

std::optional<std::string> firstExisting(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    if (isExecutableFile(path)) return path;
  }
  return std::nullopt;
}

const std::optional<std::string>& ghPath() {
  static const std::optional<std::string> path =
      firstExisting({"/opt/homebrew/bin/gh", "/usr/local/bin/gh", "/usr/bin/gh"});
  return path;
}

const std::optional<std::string>& vercelPath() {
  static const std::optional<std::string> path =
      firstExisting({"/usr/local/bin/vercel", "/opt/homebrew/bin/vercel", "/usr/bin/vercel"});
  return path;
}

namespace {

// Reads exactly `width` decimal digits at `pos`.
std::optional<int> digits(std::string_view text, size_t pos, size_t width) {
  if (pos + width > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<double> iso(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS followed by Z, ±HH:MM or ±HHMM.
  auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year(*year),
                                   std::chrono::month(static_cast<unsigned>(*month)),
                                   std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok()) return std::nullopt;

  std::string_view zone = text.substr(19);
  int offset = 0;
  if (zone != "Z") {
    if (zone.empty() || (zone[0] != '+' && zone[0] != '-')) return std::nullopt;
    std::optional<int> zoneHours = digits(zone, 1, 2), zoneMinutes;
    if (zone.size() == 6 && zone[3] == ':') {
      zoneMinutes = digits(zone, 4, 2);
    } else if (zone.size() == 5) {
      zoneMinutes = digits(zone, 3, 2);
    }
    if (!zoneHours || !zoneMinutes || *zoneHours > 23 || *zoneMinutes > 59) return std::nullopt;
    offset = (*zoneHours * 3600 + *zoneMinutes * 60) * (zone[0] == '-' ? -1 : 1);
  }
  auto days = std::chrono::sys_days(date).time_since_epoch().count();
  return static_cast<double>(days) * 86400.0 + *hour * 3600 + *minute * 60 + *second - offset;
}

std::string ago(std::optional<double> moment, double now) {
  if (!moment) return "";
  return age((now - *moment) / 3600.0);
}

std::string ago(std::optional<double> moment) { return ago(moment, nowSeconds()); }

}  // namespace zirta
