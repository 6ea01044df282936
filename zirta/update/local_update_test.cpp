/*
 * Tests of the local update, the swap and the relaunch. BuiltBundles runs the real built
 * executable, installed as build 7 with build 8 waiting in the build folder, and checks what the
 * agent leaves on disk after whole and killed runs. LocalBuilds calls localUpdateIfNewer and
 * swapInstalled in this process on small bundles. Both fixtures sign both bundles with one key_ in
 * SetUp, so the build starts out of the installed copy's team, and a test that wants a foreign
 * build must re-sign it with a fresh key. OldCopies and Relaunch cover removeOldCopies and the two
 * restart functions.
 */
#include "zirta/update/local_update.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "testing/private_bus.h"
#include "testing/temp_home.h"
#include "testing/test_bundle.h"
#include "zirta/platform/bus_stand_in.h"
#include "zirta/platform/files.h"
#include "zirta/update/code_signature.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;

// The exact lines localUpdateIfNewer prints for build 8 over build 7; the tests match them with
// their trailing newline.
constexpr const char* kInstalledLine = "Aggiornamento locale: installata la build 8 (prima 7)";
constexpr const char* kForeignLine =
    "Aggiornamento locale: la build 8 non ha la stessa firma, la ignoro";

// The copy localUpdateIfNewer accepts: its bundle must resolve to the same path as
// installedApp(home).
RunningCopy installedCopy(const fs::path& home) {
  return RunningCopy::at(bundleExecutable(installedApp(home)));
}

// Names come in directory order, which is unspecified, so callers compare only empty lists, sizes
// or a single name.
std::vector<std::string> entriesStartingWith(const fs::path& folder, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) out.push_back(name);
  }
  return out;
}

// Waits up to ten seconds for a file that a detached program writes; its content, or empty.
std::string awaitFile(const fs::path& file) {
  // 200 polls of 50 ms make the ten seconds; the recorder renames its file into place, so once the
  // file exists it is whole.
  for (int i = 0; i < 200 && !fs::exists(file); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return platform::readFile(file).value_or("");
}

// An executable script that writes its arguments, one per line, to `record`.
void writeRecorder(const fs::path& executable, const fs::path& record) {
  fs::create_directories(executable.parent_path());
  // The script writes to record.tmp and then renames it, so a reader never sees half a record. The
  // record path is put in single quotes, so it must hold no single quote.
  std::ofstream(executable) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string()
                            << ".tmp'\nmv '" << record.string() << ".tmp' '" << record.string()
                            << "'\n";
  // Sets the bits to owner rwx only, which makes the script executable.
  fs::permissions(executable, fs::perms::owner_all);
}

// The real executable, installed as build 7 and offered build 8 in the build folder.
class BuiltBundles : public ::testing::Test {
 protected:
  // Both bundles are signed with the same key_, so by default build 8 is of the installed copy's
  // team.
  void SetUp() override {
    key_ = *newSigningKey();
    ASSERT_TRUE(testing::copyBuiltBundle(installedApp(home_.path()), testing::bundleValues(7)));
    ASSERT_TRUE(signBundle(installedApp(home_.path()), key_, nullptr));
    ASSERT_TRUE(testing::copyBuiltBundle(localBuild(home_.path()), testing::bundleValues(8)));
    ASSERT_TRUE(signBundle(localBuild(home_.path()), key_, nullptr));
  }
  // Runs the installed executable with home_ as its home.
  testing::RunResult runInstalled(const std::vector<std::string>& args) {
    // A bus of its own, so that nothing the run announces reaches the desktop.
    return testing::runProgram(bundleExecutable(installedApp(home_.path())).string(), args,
                               home_.path(), {{"DBUS_SESSION_BUS_ADDRESS", bus_.address()}});
  }

  testing::TempHome home_;
  testing::PrivateBus bus_;
  SigningKey key_;
};

TEST_F(BuiltBundles, TheAgentInstallsANewerBuildOfItsTeamAndTheNewCopyRuns) {
  const fs::path applications = home_.path() / "Applications";
  testing::RunResult run = runInstalled({"--orlea"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(std::string(kInstalledLine) + "\n"), std::string::npos) << run.out;
  EXPECT_EQ(buildNumber(installedApp(home_.path())), 8);
  EXPECT_EQ(testing::treeDigest(installedApp(home_.path())),
            testing::treeDigest(localBuild(home_.path())));
  // The copy the run started from stays beside the new one until it has ended.
  EXPECT_EQ(entriesStartingWith(applications, ".Orlea Zirta.app.precedente-").size(), 1u);
  EXPECT_TRUE(entriesStartingWith(applications, ".OrleaUpdate-").empty());

  // The new copy must start and answer: a zero exit and its listing line.
  testing::RunResult listed = runInstalled({"--elenco"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find("Da leggere e da rispondere: 0"), std::string::npos) << listed.out;

  // The next run finds nothing newer, says nothing about it, and clears the old copy away.
  testing::RunResult again = runInstalled({"--orlea"});
  EXPECT_EQ(again.out.find("Aggiornamento"), std::string::npos) << again.out;
  // The prefix covers old copies and staging folders alike. The first run has ended by now, so
  // removeOldCopies in localUpdateIfNewer deletes its copy.
  EXPECT_TRUE(entriesStartingWith(applications, ".Orlea Zirta.app").empty());
}

TEST_F(BuiltBundles, TheAgentRefusesABuildOfAnotherTeam) {
  // A fresh key gives another team, so the team comparison in localUpdateIfNewer rejects the build
  // before any swap.
  ASSERT_TRUE(signBundle(localBuild(home_.path()), *newSigningKey(), nullptr));
  const auto before = testing::treeDigest(installedApp(home_.path()));
  testing::RunResult run = runInstalled({"--orlea"});
  EXPECT_NE(run.out.find(std::string(kForeignLine) + "\n"), std::string::npos) << run.out;
  EXPECT_EQ(testing::treeDigest(installedApp(home_.path())), before);
}

// Processes whose command line names something under `home`: what a killed run left running.
bool runsUnder(const fs::path& home) {
  // Reads each numeric /proc entry's cmdline, whose arguments are NUL-separated, and looks for the
  // home path as a substring. The test's own pid is skipped.
  std::error_code error;
  for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const std::string pid = it->path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos ||
        pid == std::to_string(getpid())) {
      continue;
    }
    const std::string cmdline = platform::readFile(it->path() / "cmdline").value_or("");
    if (cmdline.find(home.string()) != std::string::npos) return true;
  }
  return false;
}

// Runs of the agent killed at moments spread over the copy, the check and the swap of a local
// update, then one whole run: only the installed copy is left beside itself, signed and whole,
// and the temporary files of killed writers are gone from our folders.
TEST_F(BuiltBundles, KilledUpdatesLeaveNothingAfterTheNextRun) {
  const fs::path applications = home_.path() / "Applications";
  const fs::path temporary = home_.path() / "tmp";
  fs::create_directories(temporary);
  const std::map<std::string, std::string> env = {{"DBUS_SESSION_BUS_ADDRESS", bus_.address()},
                                                  {"TMPDIR", temporary.string()}};
  const std::string executable = bundleExecutable(installedApp(home_.path())).string();
  // One whole run measures how long an update takes here; the kills are spread over as long.
  int64_t offered = 8;
  const auto offerNewer = [&] {
    testing::setBundleInfo(localBuild(home_.path()), testing::bundleValues(++offered));
    ASSERT_TRUE(signBundle(localBuild(home_.path()), key_, nullptr));
  };
  const auto start = std::chrono::steady_clock::now();
  // The timed whole run also installs build 8, so the loop below starts with build 9 on offer.
  ASSERT_EQ(testing::runProgram(executable, {"--orlea"}, home_.path(), env).status, 0);
  const double whole =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(buildNumber(installedApp(home_.path())), offered);
  offerNewer();
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    // Run i gets whole * (i + 0.5) / 12 seconds. With whole = 2.4 that is 0.1, 0.3, … 2.3 s, the
    // midpoints of twelve equal slices of one update.
    const testing::RunResult run =
        testing::runProgram(executable, {"--orlea"}, home_.path(), env, whole * (i + 0.5) / 12);
    // A run that had time to finish is offered a newer build for the next.
    if (!run.stopped && buildNumber(installedApp(home_.path())) == offered) offerNewer();
  }
  // A copy the killed runs started may still be writing: it ends on its own.
  for (int i = 0; i < 600 && runsUnder(home_.path()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // With no build left, the last run only cleans up.
  fs::remove_all(localBuild(home_.path()));
  // Leaves an unfinished JSON temporary file dated two minutes back, so it is not fresh when the
  // last run looks at it.
  const auto aged = [&](const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "{";
    const auto twoMinutesAgo = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    fs::last_write_time(file, twoMinutesAgo);
  };
  aged(home_.path() / ".config/orlea-zirta/preferences.json.tmp-a1B2c3");
  aged(home_.path() / ".cache/orlea-zirta/zirta.json.tmp-d4E5f6");
  aged(home_.path() / ".local/share/orlea-zirta/letture.json.tmp-g7H8i9");
  // A release working folder in TMPDIR. std::filesystem::temp_directory_path follows TMPDIR, so
  // removeUpdateLeftovers looks here.
  fs::create_directories(temporary / "OrleaDMG-lasciata/mnt");

  const testing::RunResult last = testing::runProgram(executable, {"--orlea"}, home_.path(), env);
  EXPECT_EQ(last.status, 0) << last.out;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(applications)) {
    left.push_back(entry.path().filename().string());
  }
  // Exactly one entry is left: no staging folder and no old copy beside the installed bundle.
  EXPECT_EQ(left, std::vector<std::string>{"Orlea Zirta.app"});
  EXPECT_TRUE(signingTeam(installedApp(home_.path())));
  // Any build from 7 up may be installed, since each swap puts a whole copy in place.
  EXPECT_GE(buildNumber(installedApp(home_.path())), 7);
  for (const char* folder :
       {".config/orlea-zirta", ".cache/orlea-zirta", ".local/share/orlea-zirta"}) {
    for (const auto& entry : fs::directory_iterator(home_.path() / folder)) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
  }
  // Any entry left in the temporary folder fails the test.
  for (const auto& entry : fs::directory_iterator(temporary)) ADD_FAILURE() << entry.path();
}

// The same steps in this process, on small bundles.
class LocalBuilds : public ::testing::Test {
 protected:
  // Build 8 gets its own index.html, so its content shows which copy ended up installed.
  void SetUp() override {
    key_ = *newSigningKey();
    testing::writeSmallBundle(installed(), testing::bundleValues(7));
    ASSERT_TRUE(signBundle(installed(), key_, nullptr));
    testing::writeSmallBundle(build(), testing::bundleValues(8));
    std::ofstream(build() / "Contents/Resources/Web/index.html") << "<p>build 8</p>\n";
    ASSERT_TRUE(signBundle(build(), key_, nullptr));
  }
  fs::path installed() const { return installedApp(home_.path()); }
  fs::path build() const { return localBuild(home_.path()); }
  // The copy always comes from home_, while `home` may differ, which lets the link test pass a
  // linked path.
  std::string update(const fs::path& home) {
    std::ostringstream out;
    updated_ = localUpdateIfNewer(installedCopy(home_.path()), home, out);
    return out.str();
  }

  testing::TempHome home_;
  SigningKey key_;
  bool updated_ = false;
};

// Every defect must make signingTeam(build) empty or different from the installed copy's team,
// since the foreign line is printed only then.
TEST_F(LocalBuilds, AreRefusedUnlessSignedByTheInstalledCopysTeam) {
  const auto before = testing::treeDigest(installed());
  struct Case {
    const char* defect;
    std::function<void()> make;
  } cases[] = {
      {"another team", [&] { signBundle(build(), *newSigningKey(), nullptr); }},
      {"unsigned", [&] { fs::remove_all(build() / kSignatureFolder); }},
      {"tampered",
       [&] { std::ofstream(bundleExecutable(build()), std::ios::app) << "rm -rf ~\n"; }},
      {"a symbolic link", [&] { fs::create_symlink("/bin/sh", build() / "Contents/MacOS/sh"); }},
      {"an extra file",
       [&] { std::ofstream(build() / "Contents/MacOS/libzirta-extra.so") << "ELF"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defect);
    ASSERT_TRUE(signBundle(build(), key_, nullptr));
    c.make();
    EXPECT_EQ(update(home_.path()), std::string(kForeignLine) + "\n");
    EXPECT_FALSE(updated_);
    EXPECT_EQ(testing::treeDigest(installed()), before);
    fs::remove_all(build());
    testing::writeSmallBundle(build(), testing::bundleValues(8));
  }
}

// All four stop before any output: numbers 7, 6 and 0 fail oldNumber >= newNumber against 7, and
// "release" fails the channel check.
TEST_F(LocalBuilds, AreIgnoredSilentlyWhenNotNewerOrNotLocal) {
  const auto before = testing::treeDigest(installed());
  struct Case {
    const char* why;
    BundleInfo info;
  } cases[] = {
      {"the same number", testing::bundleValues(7)},
      {"an older number", testing::bundleValues(6)},
      {"the release channel", testing::bundleValues(8, "release")},
      {"no number", testing::bundleValues(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testing::setBundleInfo(build(), c.info);
    ASSERT_TRUE(signBundle(build(), key_, nullptr));
    EXPECT_EQ(update(home_.path()), "");
    EXPECT_FALSE(updated_);
    EXPECT_EQ(testing::treeDigest(installed()), before);
  }
  // A copy running from anywhere else never updates.
  std::ostringstream out;
  // A copy in the build folder does not resolve to installedApp(home), so it returns false at
  // once.
  RunningCopy elsewhere = RunningCopy::at(bundleExecutable(build()));
  EXPECT_FALSE(localUpdateIfNewer(elsewhere, home_.path(), out));
}

// The link sits beside the temporary home, outside it, so it is removed by hand. weakly_canonical
// resolves it to the same installed path.
TEST_F(LocalBuilds, AreInstalledWhenTheHomeIsReachedThroughALink) {
  const fs::path linked = home_.path().parent_path() / (home_.path().filename().string() + "-link");
  fs::create_symlink(home_.path(), linked);
  EXPECT_EQ(update(linked), std::string(kInstalledLine) + "\n");
  fs::remove(linked);
  EXPECT_TRUE(updated_);
  EXPECT_EQ(buildNumber(installed()), 8);
  EXPECT_EQ(*platform::readFile(installed() / "Contents/Resources/Web/index.html"),
            "<p>build 8</p>\n");
}

TEST_F(LocalBuilds, ASwapChecksTheCopyItMadeAndLeavesNothingBehindOnFailure) {
  const fs::path applications = installed().parent_path();
  const auto before = testing::treeDigest(installed());
  const RunningCopy copy = installedCopy(home_.path());

  // Signed by another team: refused after copying, whatever the caller checked before.
  ASSERT_TRUE(signBundle(build(), *newSigningKey(), nullptr));
  // With no team passed, swapInstalled reads it from copy.bundle (key_) and compares it with the
  // staged copy signed by the new key.
  EXPECT_EQ(swapInstalled(build(), copy, home_.path()), "la copia non ha la firma attesa");
  // A source that cannot be copied.
  EXPECT_EQ(swapInstalled(home_.path() / "manca.app", copy, home_.path()), "copia non riuscita");
  EXPECT_EQ(testing::treeDigest(installed()), before);
  EXPECT_EQ(entriesStartingWith(applications, "."), std::vector<std::string>{});

  // With no installed copy the new one is moved in; the running copy's team still decides.
  ASSERT_TRUE(signBundle(build(), key_, nullptr));
  const fs::path kept = home_.path() / "kept.app";
  // With the target gone, swapInstalled takes the moveToFreePlace branch, and the team still comes
  // from the kept bundle.
  fs::rename(installed(), kept);
  RunningCopy fromKept = RunningCopy::at(bundleExecutable(kept));
  // With the local channel the target is still installedApp(home), as the digest check that
  // follows confirms.
  fromKept.channel = "local";
  EXPECT_EQ(swapInstalled(build(), fromKept, home_.path()), std::nullopt);
  EXPECT_EQ(testing::treeDigest(installed()), testing::treeDigest(build()));
  EXPECT_EQ(entriesStartingWith(applications, "."), std::vector<std::string>{});
}

// A process runs from an old copy, so runsFrom finds its /proc exe link inside that folder.
TEST(OldCopies, StayWhileAProcessRunsFromThemAndGoAfterwards) {
  testing::TempHome home;
  const fs::path old = home.path() / ".Orlea Zirta.app.precedente-1234";
  const fs::path sleeper = old / "Contents/MacOS/zirta";
  fs::create_directories(sleeper.parent_path());
  fs::copy_file("/bin/sleep", sleeper);
  fs::permissions(sleeper, fs::perms::owner_all);
  pid_t pid = fork();
  if (pid == 0) {
    // Until execl succeeds, the child's exe link still names the test binary, hence the polling
    // below.
    execl(sleeper.c_str(), "zirta", "30", nullptr);
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  // The program runs once its executable shows in /proc.
  for (int i = 0; i < 200; ++i) {
    std::error_code error;
    if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == sleeper) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  removeOldCopies(home.path());
  EXPECT_TRUE(fs::exists(sleeper));
  kill(pid, SIGKILL);
  // Reaping the child removes its /proc entry, so the second removeOldCopies finds no process and
  // deletes the folder.
  waitpid(pid, nullptr, 0);
  removeOldCopies(home.path());
  EXPECT_FALSE(fs::exists(old));
}

TEST(Relaunch, AnOpenWindowIsAskedToQuitAndTheInstalledCopyStartsReplacingIt) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  testing::ScopedBusAddress use(bus.address());
  testing::TempHome home;
  const fs::path record = home.path() / "started";
  writeRecorder(bundleExecutable(installedApp(home.path())), record);

  // No window: nothing opens.
  EXPECT_FALSE(relaunchOpenScene(home.path()));
  // Gives a program started by mistake 200 ms to write its record.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(record));

  auto window = platform::BusStandIn::own(bus.address(), "local.orlea.zirta");
  ASSERT_TRUE(window);
  EXPECT_TRUE(relaunchOpenScene(home.path()));
  EXPECT_EQ(window->calls(),
            std::vector<std::string>{"ActivateAction ('quit', @av [], @a{sv} {})"});
  EXPECT_EQ(awaitFile(record), "--gapplication-replace\n");
}

TEST(Relaunch, TheWindowStartsItsTargetWhateverThePathHolds) {
  testing::TempHome home;
  // A quote, double quotes, a dollar sign, a semicolon and backquotes in the folder name. The
  // start must pass the path as one argument, never through a shell.
  const fs::path odd = home.path() / "it's \"odd\" $HOME; `x`";
  const fs::path record = home.path() / "started";
  const fs::path app = odd / "Orlea Zirta.app";
  writeRecorder(bundleExecutable(app), record);
  RunningCopy copy = RunningCopy::at(bundleExecutable(app));
  // On the release channel appTarget is the copy's own bundle, as the assertion checks.
  copy.channel = "release";
  ASSERT_EQ(appTarget(copy, home.path()), app);
  EXPECT_TRUE(relaunchSelf(copy, home.path()));
  EXPECT_EQ(awaitFile(record), "--gapplication-replace\n");
}

}  // namespace
}  // namespace zirta
