/*
 * Checks run and firstExisting against small shell scripts written into a temporary home, each
 * standing in for an outside tool. The scripts show what the runner passes in (arguments,
 * environment, working folder, standard input) or misbehave on purpose: they fail, flood their
 * output, outlive the deadline, ignore SIGTERM or leave a process on their output. Timing tests
 * measure wall-clock seconds around a call and check a lower and an upper bound. Scripts that
 * start background processes write the process id to "<script>.pid", so the test can check
 * afterwards that the process ended.
 */
#include "zirta/platform/command_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "testing/temp_home.h"
#include "zirta/platform/files.h"

namespace zirta::platform {
namespace {

namespace fs = std::filesystem;

// Writes a shell script that stands for an outside tool and makes it executable.
std::string tool(const testing::TempHome& home, const std::string& name, const std::string& body) {
  // Only the script body is given by callers; the shebang line is put in front of it here.
  home.write(name, "#!/bin/sh\n" + body + "\n");
  // Adding owner_all makes the script executable; without it run and firstExisting would both
  // reject the path.
  fs::permissions(home.path() / name, fs::perms::owner_all, fs::perm_options::add);
  return (home.path() / name).string();
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// True when the process is gone, or only a zombie waiting for its new parent, within a second
// (a killed process takes a moment to die).
bool processEnded(pid_t pid) {
  // 100 checks 10 ms apart make up the one-second limit.
  for (int i = 0; i < 100; ++i) {
    auto stat = platform::readFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    // The process state is the field right after the last ')' and its space; rfind is used because
    // the command name inside the parentheses may itself contain ')'.
    auto close = stat->rfind(')');
    if (close != std::string::npos && stat->substr(close + 2, 1) == "Z") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The two 16 MB cases sit on either side of the limit: 16777216 bytes come back whole, and one
// byte more gives nothing. In "killed by a signal" the shell kills itself, so its echoed line is
// not returned.
TEST(CommandRunner, GivesStandardOutputOnlyWhenTheToolSucceeds) {
  testing::TempHome home;
  home.write("plain", "#!/bin/sh\necho no\n");  // not executable
  fs::create_directories(home.path() / "folder");
  struct Case {
    std::string name;
    std::string path;
    std::optional<std::string> expected;
  } cases[] = {
      {"prints and succeeds", tool(home, "ok", "echo 'riga uno'\nprintf 'due'"), "riga uno\ndue"},
      {"prints and fails", tool(home, "fails", "echo visto\nexit 1"), std::nullopt},
      {"killed by a signal", tool(home, "killed", "echo visto\nkill -9 $$"), std::nullopt},
      {"prints nothing", tool(home, "quiet", "exit 0"), ""},
      {"prints only errors", tool(home, "errors", "echo male >&2\necho peggio >&2"), ""},
      {"large output", tool(home, "large", "head -c 300000 /dev/zero | tr '\\0' x"),
       std::string(300000, 'x')},
      {"output of exactly 16 MB", tool(home, "limit", "head -c 16777216 /dev/zero | tr '\\0' x"),
       std::string(16777216, 'x')},
      {"output past 16 MB", tool(home, "flood", "head -c 16777217 /dev/zero"), std::nullopt},
      {"missing path", (home.path() / "absent").string(), std::nullopt},
      {"directory", (home.path() / "folder").string(), std::nullopt},
      {"not executable", (home.path() / "plain").string(), std::nullopt},
      {"relative path", "ok", std::nullopt},
      {"empty path", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A 3-second timeout is well past what each script needs, so a nothing here comes from the
    // case itself and not from the deadline.
    EXPECT_EQ(run(c.path, {}, 3), c.expected);
  }
}

TEST(CommandRunner, PassesEachArgumentUnchangedWithoutAShell) {
  testing::TempHome home;
  // The script prints each argument in brackets, so an empty argument shows as [] and any
  // splitting or expansion would change the brackets.
  std::string path = tool(home, "args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done");
  // $HOME, * and x;exit 1 come back literally; a shell would have expanded or run them.
  EXPECT_EQ(run(path, {"-p", "due parole", "", "$HOME", "*", "a'b\"c", "x;exit 1"}, 3),
            "[-p][due parole][][$HOME][*][a'b\"c][x;exit 1]");
}

TEST(CommandRunner, ToolSeesFixedPathNoColorAndTheTemporaryFolder) {
  testing::TempHome home;
  // NO_COLOR is saved and set to 0 so the test can see the runner replace it with 1;
  // ZIRTA_RUNNER_MARK shows whether the rest of the environment is inherited.
  const char* oldNoColor = getenv("NO_COLOR");
  std::optional<std::string> savedNoColor;
  if (oldNoColor != nullptr) savedNoColor = oldNoColor;
  setenv("ZIRTA_RUNNER_MARK", "ereditato", 1);
  setenv("NO_COLOR", "0", 1);
  // Standard input gives nothing, so read fails and no "stdin:" line appears in the expected
  // output.
  std::string path = tool(home, "env",
                          "printf '%s\\n%s\\n%s\\n%s\\n' \"$PATH\" \"$NO_COLOR\" "
                          "\"$ZIRTA_RUNNER_MARK\" \"$(pwd -P)\"\n"
                          "if read line; then echo \"stdin: $line\"; fi");
  auto out = run(path, {}, 3);
  // The environment belongs to the whole process, so it is restored right after the call, before
  // any expectation, and later tests see the original values.
  unsetenv("ZIRTA_RUNNER_MARK");
  if (savedNoColor) {
    setenv("NO_COLOR", savedNoColor->c_str(), 1);
  } else {
    unsetenv("NO_COLOR");
  }
  // Both sides are resolved past symbolic links (pwd -P and canonical), since the temporary folder
  // may be reached through one.
  std::string tmp = fs::canonical(fs::temp_directory_path()).string();
  EXPECT_EQ(out, "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin\n1\nereditato\n" + tmp + "\n");
}

// Each case must come back with nothing, within its bound, and leave no process behind.
TEST(CommandRunner, StopsToolsThatOutliveTheirTime) {
  testing::TempHome home;
  struct Case {
    std::string name;
    std::string body;
    double timeout;
    double atLeast;
    double atMost;
  } cases[] = {
      {"sleeps past the deadline", "echo inizio\nsleep 30", 0.5, 0.45, 1.5},
      {"ignores the termination request", "trap '' TERM\necho inizio\nsleep 30", 0.3, 2.2, 3.5},
      {"started a helper that ignores the request",
       "(trap '' TERM; sleep 30) &\necho $! > \"$0.pid\"\nsleep 30", 0.3, 0.25, 1.5},
  };
  // Bounds traced: a 0.5 s timeout gives at least 0.45 s; ignoring SIGTERM adds the 2-second wait
  // before SIGKILL to 0.3 s, hence at least 2.2 s; the helper case returns soon after the script
  // itself dies at 0.3 s.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = tool(home, "slow", c.body);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(path, {}, c.timeout), std::nullopt);
    double took = secondsSince(start);
    EXPECT_GE(took, c.atLeast);
    EXPECT_LE(took, c.atMost);
    // Only the helper case writes a pid file. It is removed so that the next case, which rewrites
    // the same script, cannot read a stale id.
    if (auto pid = platform::readFile(path + ".pid")) {
      EXPECT_TRUE(processEnded(std::stoi(*pid)));
      fs::remove(path + ".pid");
    }
  }
}

// The tool exits at once but leaves a background process holding its output open: the call
// gives up on the output after the 2-second grace and stops the leftover.
TEST(CommandRunner, ToolLeavingAProcessOnItsOutputDoesNotHoldTheCall) {
  testing::TempHome home;
  std::string path = tool(home, "leaves", "sleep 30 &\necho $! > \"$0.pid\"\necho fatto");
  auto start = std::chrono::steady_clock::now();
  // The script printed fatto, but its output stayed open past the 2-second grace, so the output
  // counts as empty.
  EXPECT_EQ(run(path, {}, 10), "");
  double took = secondsSince(start);
  // The bounds of 1.9 and 3.0 seconds bracket the 2-second grace that starts when the script exits
  // at once.
  EXPECT_GE(took, 1.9);
  EXPECT_LE(took, 3.0);
  auto pid = platform::readFile(path + ".pid");
  ASSERT_TRUE(pid);
  EXPECT_TRUE(processEnded(std::stoi(*pid)));
}

TEST(CommandRunner, ConcurrentRunsKeepTheirOwnOutput) {
  testing::TempHome home;
  std::string path = tool(home, "echo", "sleep 0.4\necho \"$1\"");
  auto start = std::chrono::steady_clock::now();
  std::vector<std::future<std::optional<std::string>>> runs;
  for (int i = 0; i < 4; ++i) {
    // i is captured by value so that each run keeps its own argument; path is shared by reference
    // and lives until every get below has returned.
    runs.push_back(std::async(std::launch::async,
                              [&, i] { return run(path, {"voce " + std::to_string(i)}, 3); }));
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(runs[i].get(), "voce " + std::to_string(i) + "\n");
  // Four runs of 0.4 s one after another would take 1.6 s, so less than 1.5 s shows that they
  // overlapped.
  EXPECT_LT(secondsSince(start), 1.5);
}

TEST(CommandRunner, FirstExistingSkipsWhatCannotRun) {
  testing::TempHome home;
  home.write("plain", "x");
  fs::create_directories(home.path() / "folder");
  std::string ok = tool(home, "ok", "exit 0");
  std::string later = tool(home, "later", "exit 0");
  auto p = [&](const char* name) { return (home.path() / name).string(); };
  // absent, folder and plain are skipped as missing, not a regular file and not executable; ok
  // wins over later by its place in the list.
  EXPECT_EQ(firstExisting({p("absent"), p("folder"), p("plain"), ok, later}), ok);
  EXPECT_EQ(firstExisting({p("absent"), p("plain")}), std::nullopt);
  // An empty list gives nothing.
  EXPECT_EQ(firstExisting({}), std::nullopt);
}

}  // namespace
}  // namespace zirta::platform
