/*
 * Tests runProcess against small shell scripts written into a temporary home: keeping only part of
 * each output while still draining both pipes, keeping output when a background child holds the
 * pipe open, the folder, environment and standard error options, and a time-out with and without
 * waiting for output. Scripts that start a background child write its pid next to themselves, and
 * leftoverEnded reads /proc to confirm that the group kill reached it. Running times are measured
 * on the steady clock around each call and checked against bounds.
 */
#include "zirta/platform/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "testing/temp_home.h"
#include "zirta/platform/files.h"

namespace zirta::platform {
namespace {

namespace fs = std::filesystem;

// Writes a shell script under the home and makes it executable.
std::string script(const testing::TempHome& home, const std::string& name,
                   const std::string& body) {
  home.write(name, "#!/bin/sh\n" + body + "\n");
  // Adding the owner's read, write and execute bits lets runProcess start the script directly,
  // with /bin/sh taken from its first line.
  fs::permissions(home.path() / name, fs::perms::owner_all, fs::perm_options::add);
  return (home.path() / name).string();
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// True when the process whose pid the script wrote to `pidFile` is gone, or only a zombie, within
// a second.
bool leftoverEnded(const fs::path& pidFile) {
  // A missing pid file returns false, so a script that never wrote it fails the check.
  auto pid = readFile(pidFile);
  if (!pid) return false;
  for (int i = 0; i < 100; ++i) {
    // The state letter follows the command name, which sits in parentheses and may itself hold
    // ')', hence rfind; in "123 (sleep) Z ..." the 'Z' is two characters after the last ')'. A
    // missing stat file means the process is gone. With 100 tries and 10 milliseconds between
    // them, the wait lasts about a second.
    auto stat = readFile("/proc/" + std::to_string(std::stoi(*pid)) + "/stat");
    if (!stat) return true;
    auto close = stat->rfind(')');
    if (close != std::string::npos && stat->substr(close + 2, 1) == "Z") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A program that floods both outputs is read to its end, so it is never blocked on a full pipe,
// while only the first part of each is kept.
TEST(Process, KeepsOnlyTheLimitOfEachOutputAndDrainsTheRest) {
  testing::TempHome home;
  std::string path =
      script(home, "floods", "head -c 5000000 /dev/zero >&2 & head -c 5000000 /dev/zero; wait");
  ProcessOptions options;
  options.outputLimit = 1000;
  ProcessResult result = runProcess(path, {}, 30, options);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.outputCut);
  EXPECT_EQ(result.out, std::string(1000, '\0'));
  EXPECT_EQ(result.err, std::string(1000, '\0'));

  // "abc" is 3 bytes, under the limit of 1000, so nothing is cut.
  ProcessResult small = runProcess(script(home, "small", "printf abc"), {}, 30, options);
  EXPECT_FALSE(small.outputCut);
  EXPECT_EQ(small.out, "abc");
}

TEST(Process, KeepsWhatArrivedWhenALeftoverHoldsTheOutputOpen) {
  testing::TempHome home;
  // The background sleep inherits standard output, so the pipe never reaches end of file after the
  // script exits. runProcess then reads for its 2-second grace before killing the group, hence a
  // duration between 1.9 and 3.0 seconds.
  std::string path = script(home, "leaves", "echo prima\nsleep 30 &\necho $! > \"$0.pid\"");
  auto start = std::chrono::steady_clock::now();
  ProcessResult result = runProcess(path, {}, 10);
  double took = secondsSince(start);
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.outputHeldOpen);
  EXPECT_EQ(result.out, "prima\n");
  EXPECT_GE(took, 1.9);
  EXPECT_LE(took, 3.0);
  EXPECT_TRUE(leftoverEnded(path + ".pid"));
}

TEST(Process, OptionsSetTheFolderTheEnvironmentAndWhereErrorsGo) {
  testing::TempHome home;
  fs::create_directories(home.path() / "cartella");
  setenv("ZIRTA_PROCESS_MARK", "ereditato", 1);
  setenv("ZIRTA_PROCESS_KEPT", "tenuto", 1);
  // The script prints its physical folder, the overridden variable, how many environment entries
  // have that name (1 shows that the inherited entry was replaced rather than duplicated), the
  // untouched inherited variable, and then a million 'e' on standard error.
  std::string path = script(home, "env",
                            "pwd -P\necho \"$ZIRTA_PROCESS_MARK\"\n"
                            "env | grep -c '^ZIRTA_PROCESS_MARK='\necho \"$ZIRTA_PROCESS_KEPT\"\n"
                            "head -c 1000000 /dev/zero | tr '\\0' e >&2");
  for (bool capture : {true, false}) {
    SCOPED_TRACE(capture ? "errors captured" : "errors discarded");
    ProcessOptions options;
    options.workingFolder = (home.path() / "cartella").string();
    options.environment = {{"ZIRTA_PROCESS_MARK", "nuovo"}};
    options.captureStandardError = capture;
    ProcessResult result = runProcess(path, {}, 10, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.outputHeldOpen);
    // pwd -P resolves symbolic links, so the expected folder is canonicalised the same way.
    EXPECT_EQ(result.out,
              fs::canonical(home.path() / "cartella").string() + "\nnuovo\n1\ntenuto\n");
    EXPECT_EQ(result.err, capture ? std::string(1000000, 'e') : "");
  }
  ProcessOptions missingFolder;
  missingFolder.workingFolder = (home.path() / "assente").string();
  // The working folder cannot be entered, so the spawn fails and started stays false.
  EXPECT_FALSE(runProcess(path, {}, 10, missingFolder).started);
  unsetenv("ZIRTA_PROCESS_MARK");
  unsetenv("ZIRTA_PROCESS_KEPT");
}

// The program is stopped at once, but a helper that ignores the request keeps its output open.
TEST(Process, AwaitsAStoppedProgramsOutputOnlyWhenAsked) {
  testing::TempHome home;
  // The subshell ignores SIGTERM and keeps standard output open. The script's own sleep is ended
  // by the SIGTERM sent to the group after 0.3 seconds.
  std::string path = script(home, "slow",
                            "(trap '' TERM; sleep 30) &\necho $! > \"$0.pid\"\n"
                            "echo inizio\nsleep 30");
  struct Case {
    bool await;
    double atLeast;
    double atMost;
  } cases[] = {{true, 2.2, 3.5}, {false, 0.25, 1.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.await ? "awaited" : "not awaited");
    ProcessOptions options;
    options.awaitOutputAfterTimeout = c.await;
    auto start = std::chrono::steady_clock::now();
    ProcessResult result = runProcess(path, {}, 0.3, options);
    double took = secondsSince(start);
    EXPECT_TRUE(result.timedOut);
    EXPECT_TRUE(result.outputHeldOpen);
    EXPECT_EQ(result.out, "inizio\n");
    EXPECT_GE(took, c.atLeast);
    EXPECT_LE(took, c.atMost);
    EXPECT_TRUE(leftoverEnded(path + ".pid"));
  }
}

}  // namespace
}  // namespace zirta::platform
