/*
 * Exercises the agent functions against a temporary home. systemctl is replaced by a shell script
 * that appends each call's arguments to a log, so a test checks which registration calls happened
 * and in what order. Other checks read back the unit files and the timers.target.wants link, and
 * run systemd-analyze and desktop-file-validate where they are installed. Separate tests cover
 * desktopEntry, execStartArguments and updateJSON, the last before and after a swap.
 */
#include "zirta/update/background_agent.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "testing/temp_home.h"
#include "testing/test_bundle.h"
#include "zirta/platform/files.h"
#include "zirta/platform/process.h"
#include "zirta/update/code_signature.h"
#include "zirta/update/desktop_entry.h"
#include "zirta/update/local_update.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;

// A release copy installed under `home`, its executable a real program so that systemd accepts
// the unit, and a stand-in systemctl that records each call's arguments on one line.
class Agent : public ::testing::Test {
 protected:
  // Build 5 in the "release" channel. The written executable is removed first because
  // fs::copy_file with default options fails when the target already exists.
  RunningCopy releaseCopyIn(const fs::path& home) {
    const fs::path app = installedApp(home);
    testing::writeSmallBundle(app, testing::bundleValues(5, "release"));
    fs::remove(bundleExecutable(app));
    fs::copy_file("/bin/true", bundleExecutable(app));
    return RunningCopy::at(bundleExecutable(app));
  }
  // The script is made once per fixture and reused. "$*" joins the arguments with single spaces,
  // so each call becomes one line such as "--user daemon-reload". owner_all makes the script
  // executable.
  std::string systemctl() {
    const fs::path fake = home_.path() / "bin" / "systemctl";
    if (!fs::exists(fake)) {
      fs::create_directories(fake.parent_path());
      std::ofstream(fake) << "#!/bin/sh\necho \"$*\" >> '" << calls().string() << "'\n";
      fs::permissions(fake, fs::perms::owner_all);
    }
    return fake.string();
  }
  // The log lives in the fixture's home, outside the per-case homes that tests make below it.
  fs::path calls() const { return home_.path() / "systemctl-calls"; }
  // An absent log reads as "", which is what a test expects when no call was made at all.
  std::string recorded() const { return platform::readFile(calls()).value_or(""); }
  static fs::path service(const fs::path& home) {
    return agentUnitFolder(home) / "local.orlea.zirta.service";
  }

  testing::TempHome home_;
};

// The two lines installBackgroundAgent writes, with daemon-reload before enable.
constexpr const char* kRegistration =
    "--user daemon-reload\n--user enable --now local.orlea.zirta.timer\n";

// systemd's own check of user units, with a runtime folder of its own; nothing when it is
// missing.
std::optional<platform::ProcessResult> verifyUserUnits(const std::vector<fs::path>& units,
                                                       const fs::path& runtime) {
  // The runtime folder is made owner-only before it is handed to the tool as XDG_RUNTIME_DIR.
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  std::vector<std::string> args{"XDG_RUNTIME_DIR=" + runtime.string(), "/usr/bin/systemd-analyze",
                                "verify", "--user"};
  for (const fs::path& unit : units) args.push_back(unit.string());
  // Checked only after the arguments are built; a missing tool yields nothing so that callers can
  // skip the check.
  if (access("/usr/bin/systemd-analyze", X_OK) != 0) return std::nullopt;
  // /usr/bin/env sets XDG_RUNTIME_DIR and then runs systemd-analyze with the rest of the
  // arguments.
  return platform::runProcess("/usr/bin/env", args, 60);
}

TEST_F(Agent, UnitsForAwkwardHomesPassSystemdsOwnCheckAndAreRegistered) {
  // Each name needs different unit syntax: a space needs the double quotes, "100%" is written as
  // "100%%" and read back as "100%", "$HOME" is written unchanged, and "già" passes because it is
  // valid UTF-8.
  for (const char* name : {"casa con spazi", "100%", "$HOME", "già"}) {
    SCOPED_TRACE(name);
    const fs::path home = home_.path() / name;
    const RunningCopy copy = releaseCopyIn(home);
    // Clearing the log makes recorded() hold only this iteration's calls.
    fs::remove(calls());
    ensureBackgroundAgent(copy, home, systemctl());
    EXPECT_EQ(recorded(), kRegistration);

    const fs::path folder = agentUnitFolder(home);
    auto unit = platform::readFile(service(home));
    ASSERT_TRUE(unit);
    EXPECT_EQ(execStartArguments(*unit),
              (std::vector<std::string>{copy.executable.string(), "--orlea"}));
    // The link is relative, so it still resolves if the unit folder is reached by another path.
    EXPECT_EQ(fs::read_symlink(folder / "timers.target.wants/local.orlea.zirta.timer"),
              "../local.orlea.zirta.timer");
    EXPECT_NE(unit->find("\nStandardOutput=journal\nStandardError=journal\n"), std::string::npos);
    // The run's output goes to the journal, not to a log folder under the home.
    EXPECT_FALSE(fs::exists(home / "Library/Logs"));

    auto verify =
        verifyUserUnits({service(home), folder / "local.orlea.zirta.timer"}, home_.path() / "run");
    if (!verify) GTEST_SKIP() << "systemd-analyze is not available";
    EXPECT_EQ(verify->status, 0) << verify->out << verify->err << *unit;
    EXPECT_NE(unit->find("KillMode=process\n"), std::string::npos);
  }
}

// Shows that ensureBackgroundAgent compares the service's parsed ExecStart with the executable
// before it writes or registers anything.
TEST_F(Agent, IsWrittenOnlyWhenMissingOrForAnotherExecutable) {
  const fs::path home = home_.path();
  const RunningCopy copy = releaseCopyIn(home);
  ensureBackgroundAgent(copy, home, systemctl());
  ASSERT_EQ(recorded(), kRegistration);
  const std::string first = *platform::readFile(service(home));

  // The same copy again: nothing written, nothing registered.
  const auto written = fs::last_write_time(service(home));
  ensureBackgroundAgent(copy, home, systemctl());
  EXPECT_EQ(recorded(), kRegistration);
  // An unchanged write time shows that the file was not rewritten, even atomically.
  EXPECT_EQ(fs::last_write_time(service(home)), written);

  // A unit for another path, or garbage, is rewritten and registered again.
  for (const std::string& before :
       {std::string("[Service]\nExecStart=\"/opt/Orlea Zirta.app/Contents/MacOS/zirta\" --orlea\n"),
        std::string("\x01garbage\n[Service]\nExecStart=\"unterminated\n")}) {
    SCOPED_TRACE(before);
    fs::remove(calls());
    platform::writeFileAtomically(service(home), before);
    ensureBackgroundAgent(copy, home, systemctl());
    // The rewritten unit matches the first one byte for byte.
    EXPECT_EQ(*platform::readFile(service(home)), first);
    EXPECT_EQ(recorded(), kRegistration);
  }
}

// Each case must stop before any file is written or systemctl is run.
TEST_F(Agent, NothingIsWrittenForLocalCopiesMountedImagesOrPathsAUnitCannotHold) {
  testing::writeSmallBundle(installedApp(home_.path()), testing::bundleValues(5, "local"));
  struct Case {
    const char* why;
    RunningCopy copy;
  } cases[] = {
      {"local channel", RunningCopy::at(bundleExecutable(installedApp(home_.path())))},
      {"mounted image",
       {"/Volumes/Orlea/Orlea Zirta.app/Contents/MacOS/zirta", "/Volumes/Orlea/Orlea Zirta.app",
        "release", "local.orlea.zirta"}},
      {"no executable", {"", "", "release", "local.orlea.zirta"}},
  };
  // writableInUnit rejects each of these homes, because the executable's path contains the name. A
  // tab is below 0x20, and a lone "\xff" byte is not UTF-8.
  for (const char* name : {"a\"b", "a'b", "a\\b", "a\nb", "a\tb",
                           "a\xff"
                           "b"}) {
    const fs::path home = home_.path() / name;
    const RunningCopy copy = releaseCopyIn(home);
    SCOPED_TRACE(name);
    ensureBackgroundAgent(copy, home, systemctl());
    // agentServiceUnit gives nothing, so installBackgroundAgent returns before it writes the
    // units, the link or the desktop entry.
    EXPECT_FALSE(fs::exists(home / ".config"));
  }
  // A local channel, a path under /Volumes/ and an empty executable are each turned away by the
  // checks at the top of ensureBackgroundAgent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ensureBackgroundAgent(c.copy, home_.path(), systemctl());
    EXPECT_FALSE(fs::exists(home_.path() / ".config"));
  }
  // One empty log after all cases proves that systemctl never ran.
  EXPECT_EQ(recorded(), "");
}

// Any copy, the local build's too: its units, its desktop entry and the icon at every size the
// build rendered; removing takes all of it away again.
TEST_F(Agent, InstallingWritesUnitsEntryAndIconsForAnyCopyAndRemovingTakesThemAway) {
  // installBackgroundAgent has no channel check, so the local build's copy is installed too,
  // unlike with ensureBackgroundAgent.
  const fs::path home = home_.path() / "casa con spazi";
  const RunningCopy copy = RunningCopy::at(bundleExecutable(testing::builtBundle()));
  ASSERT_EQ(copy.channel, "local");
  const AgentInstallation done = installBackgroundAgent(copy, home, systemctl());
  EXPECT_TRUE(done.units);
  EXPECT_TRUE(done.registered);
  EXPECT_EQ(recorded(), kRegistration);
  const fs::path folder = agentUnitFolder(home);
  EXPECT_EQ(execStartArguments(platform::readFile(service(home)).value_or("")),
            (std::vector<std::string>{copy.executable.string(), "--orlea"}));
  if (auto verify = verifyUserUnits({service(home), folder / "local.orlea.zirta.timer"},
                                    home_.path() / "run")) {
    EXPECT_EQ(verify->status, 0) << verify->out << verify->err;
  }

  const fs::path entry = home / ".local/share/applications/local.orlea.zirta.desktop";
  const std::vector<std::string> icons = {"16x16",   "24x24",   "32x32",   "48x48",   "64x64",
                                          "128x128", "256x256", "512x512", "scalable"};
  // The count reported for icons equals the nine folders checked below.
  EXPECT_EQ(done.icons, icons.size());
  for (const std::string& size : icons) {
    SCOPED_TRACE(size);
    const fs::path icon = home / ".local/share/icons/hicolor" / size / "apps" /
                          (size == "scalable" ? "local.orlea.zirta.svg" : "local.orlea.zirta.png");
    const std::string bytes = platform::readFile(icon).value_or("");
    // Each file must start with the PNG signature, or with "<svg" for the scalable one.
    EXPECT_TRUE(bytes.starts_with(size == "scalable" ? "<svg" : "\x89PNG\r\n\x1a\n"));
  }
  EXPECT_NE(platform::readFile(entry).value_or("").find("\nExec=\"" + copy.executable.string() +
                                                        "\"\nIcon=local.orlea.zirta\n"),
            std::string::npos);
  platform::ProcessResult validate =
      platform::runProcess("/usr/bin/desktop-file-validate", {entry.string()}, 60);
  // The check runs only when the validator could be started.
  if (validate.started) EXPECT_EQ(validate.status, 0) << validate.out << validate.err;

  fs::remove(calls());
  // Three agent files (the wants link, the timer and the service), then the desktop entry and the
  // nine icons, give 3 + 1 + 9 = 13.
  EXPECT_EQ(uninstallBackgroundAgent(home, systemctl()), 3 + 1 + icons.size());
  // The timer is disabled before the files go; the reload comes after they are removed.
  EXPECT_EQ(recorded(), "--user disable --now local.orlea.zirta.timer\n--user daemon-reload\n");
  for (const fs::path& file : {service(home), folder / "local.orlea.zirta.timer",
                               folder / "timers.target.wants/local.orlea.zirta.timer", entry}) {
    // symlink_status makes a dangling link still count as existing, so the wants link must really
    // be gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
  }
  EXPECT_FALSE(fs::exists(home / ".local/share/icons/hicolor/48x48/apps/local.orlea.zirta.png"));
}

// desktopEntry refuses a double quote, backquote, "$", backslash, newline or non-UTF-8 byte in the
// path. A space, "%" and "à" are accepted.
TEST(DesktopEntry, IsWrittenOnlyForPathsItsExecLineCanHoldAndPassesTheDesktopsCheck) {
  testing::TempHome home;
  const struct {
    std::string path;
    bool written;
  } cases[] = {
      {"/opt/Orlea Zirta.app/Contents/MacOS/zirta", true},
      {"/home/già/100%/zirta", true},
      {"/a\"b/zirta", false},
      {"/a`b/zirta", false},
      {"/a$HOME/zirta", false},
      {"/a\\b/zirta", false},
      {"/a\nb/zirta", false},
      {"/a\xff/zirta", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<std::string> entry = desktopEntry(c.path);
    EXPECT_EQ(entry.has_value(), c.written);
    if (!entry) continue;
    const fs::path file = home.path() / "local.orlea.zirta.desktop";
    ASSERT_TRUE(platform::writeFileAtomically(file, *entry));
    platform::ProcessResult validate =
        platform::runProcess("/usr/bin/desktop-file-validate", {file.string()}, 60);
    // Skipping returns from the whole test when the validator is missing.
    if (!validate.started) GTEST_SKIP() << "desktop-file-validate is not installed";
    EXPECT_EQ(validate.status, 0) << validate.out << validate.err << *entry;
  }
  // In the Exec line "%" is doubled, as in the service unit.
  EXPECT_NE(desktopEntry("/home/già/100%/zirta")->find("\nExec=\"/home/già/100%%/zirta\"\n"),
            std::string::npos);
}

// The cases trace each branch of execStartArguments.
TEST(ExecStart, ReadsTheLastCommandOfTheServiceSection) {
  using Words = std::vector<std::string>;
  struct Case {
    const char* unit;
    std::optional<Words> arguments;
  } cases[] = {
      {"[Service]\nExecStart=\"/a b/100%%/z\" --orlea\n", Words{"/a b/100%/z", "--orlea"}},
      {"[Service]\r\n  ExecStart = /usr/bin/zirta   --orlea  \r\n",
       Words{"/usr/bin/zirta", "--orlea"}},
      {"[Service]\nExecStart=/a/$HOME/z --orlea\n", Words{"/a/$HOME/z", "--orlea"}},
      {"[Service]\nExecStart=/old\nExecStart=/new --orlea\n", Words{"/new", "--orlea"}},
      {"[Service]\nExecStart=/old\nExecStart=\n", std::nullopt},
      {"[Unit]\nExecStart=/a --orlea\n", std::nullopt},
      {"[Service]\nExecStartPre=/a --orlea\n", std::nullopt},
      {"[Service]\nExecStart=-/a --orlea\n", Words{"-/a", "--orlea"}},
      {"[Service]\nExecStart=/a/%h/z\n", std::nullopt},
      {"[Service]\nExecStart=\"/a\\\"b\" --orlea\n", std::nullopt},
      {"[Service]\nExecStart=\"/a\"b --orlea\n", std::nullopt},
      {"[Service]\nExecStart=\"/a --orlea\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    EXPECT_EQ(execStartArguments(c.unit), c.arguments);
  }
}

TEST(UpdateJSON, ShowsTheChannelAndTheBundleAsItIsNow) {
  testing::TempHome home;
  const fs::path app = installedApp(home.path());
  testing::writeSmallBundle(app, testing::bundleValues(7, "local", "1.0"));
  // The same key signs this bundle and the build that is swapped in below.
  SigningKey key = *newSigningKey();
  ASSERT_TRUE(signBundle(app, key, nullptr));
  const RunningCopy copy = RunningCopy::at(bundleExecutable(app));
  EXPECT_EQ(updateJSON(copy),
            nlohmann::json({{"canale", "local"},
                            {"versione", "1.0"},
                            {"build", 7},
                            {"stato", "si aggiorna da sola quando c'è una build nuova in Fase0"}}));

  // After a swap the same running copy shows the new files.
  const fs::path build = localBuild(home.path());
  testing::writeSmallBundle(build, testing::bundleValues(8, "local", "1.1"));
  ASSERT_TRUE(signBundle(build, key, nullptr));
  // Nothing returned means the swap succeeded.
  ASSERT_EQ(swapInstalled(build, copy, home.path()), std::nullopt);
  // updateJSON reads Info.plist on each call, so the unchanged RunningCopy now shows 1.1 and build
  // 8.
  EXPECT_EQ(updateJSON(copy)["versione"], "1.1");
  EXPECT_EQ(updateJSON(copy)["build"], 8);

  // Only the channel changes, so updateJSON now asks the shared updater. It has no status and
  // found no release here, so "stato" is the idle text and "disponibile" is absent.
  RunningCopy release = copy;
  release.channel = "release";
  EXPECT_EQ(updateJSON(release), nlohmann::json({{"canale", "release"},
                                                 {"versione", "1.1"},
                                                 {"build", 8},
                                                 {"stato", "controlla il sito ogni 6 ore"}}));
}

}  // namespace
}  // namespace zirta
