/*
 * Spawns a program with a replaced HOME, waits for it, and reports its wall time and peak resident
 * memory, with a median helper for repeated runs.
 */
#include "testing/measure.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace zirta::testing {

Measure runOnce(const std::vector<std::string>& args, const std::string& home,
                const std::string& input) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    // Every inherited HOME entry is dropped, so the one added next is the only one.
    if (std::string(*e).rfind("HOME=", 0) != 0) env.push_back(*e);
  }
  env.push_back("HOME=" + home);
  std::vector<char*> envp, argv;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  // The copy is needed because argv needs mutable char pointers.
  std::vector<std::string> argCopy = args;
  for (auto& s : argCopy) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (!input.empty()) posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status;
  rusage usage{};
  // wait4 fills usage for this child alone; on Linux, ru_maxrss is in kilobytes.
  wait4(pid, &status, 0, &usage);
  // The time includes spawning.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {seconds, usage.ru_maxrss};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // For {3, 1, 2} this gives 2; for {1, 2, 3, 4}, index 2 gives 3.
  return values[values.size() / 2];
}

}  // namespace zirta::testing
