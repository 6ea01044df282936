/*
 * Makes a uniquely named temporary folder and removes it, with everything in it, on destruction.
 * runProgram spawns an executable with a rebuilt environment and a pipe on its standard output. It
 * reads until end of file or a deadline, then reaps the child.
 */
#include "testing/temp_home.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>

extern char** environ;

namespace zirta::testing {

TempHome::TempHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zirta-home-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place and creates the folder, so `pattern` then holds the real
  // name.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

// The error_code form keeps a failed removal from throwing out of the destructor.
TempHome::~TempHome() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempHome::write(const std::filesystem::path& relative, const std::string& content) const {
  std::filesystem::path full = path_ / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary) << content;
}

RunResult runProgram(const std::string& executable, const std::vector<std::string>& args,
                     const std::filesystem::path& home,
                     const std::map<std::string, std::string>& env, double limitSeconds) {
  // Copies the parent's environment, split at the first '='. Entries without an '=' are dropped.
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    auto eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  vars["HOME"] = home.string();
  // The home is a whole user: our places are the ones under it unless the test names others.
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) vars.erase(name);
  // Overrides come after the erase, so a test can still set the XDG variables.
  for (const auto& [k, v] : env) vars[k] = v;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings{executable};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int pipefd[2];
  RunResult result;
  if (pipe(pipefd) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  posix_spawn_file_actions_addclose(&actions, pipefd[1]);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so that read sees end of file once the child, and anything
  // that inherited its output, has closed theirs.
  close(pipefd[1]);
  if (rc == 0) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int64_t>(limitSeconds * 1000));
    char buffer[4096];
    for (;;) {
      // Rounded up, so a fraction of a millisecond still counts as time left and not as an expired
      // deadline.
      auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        result.stopped = true;
        kill(pid, SIGKILL);
        break;
      }
      pollfd p{pipefd[0], POLLIN, 0};
      // A timed-out or interrupted poll loops back to check the deadline again.
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      ssize_t n = read(pipefd[0], buffer, sizeof buffer);
      if (n > 0) {
        result.out.append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal is reported as 128 plus the signal number, so a killed run gives 137. A
    // failed pipe or spawn leaves status at -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  close(pipefd[0]);
  return result;
}

std::filesystem::path fixturesDir() {
  // An empty variable counts as unset.
  if (const char* dir = std::getenv("ZIRTA_FIXTURES_DIR"); dir != nullptr && *dir != '\0') {
    return dir;
  }
  return ZIRTA_FIXTURES_DIR;
}

std::string zirtaExe() { return ZIRTA_EXE; }

std::filesystem::path builtBundle() { return ZIRTA_BUNDLE; }

}  // namespace zirta::testing
