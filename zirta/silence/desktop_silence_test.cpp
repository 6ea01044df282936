#include "zirta/silence/desktop_silence.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "testing/desktop_daemon.h"
#include "testing/fixture_home.h"
#include "testing/private_bus.h"
#include "testing/temp_home.h"
#include "zirta/platform/files.h"
#include "zirta/platform/preferences.h"
#include "zirta/platform/server_stand_in.h"
#include "zirta/silence/silence.h"
#include "zirta/silence/texts.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::ServerStandIn;
using platform::ServerStandInOptions;

constexpr const char* kFaketime = "/usr/bin/faketime";
constexpr const char* kGsettings = "/usr/bin/gsettings";
constexpr const char* kXfconfQuery = "/usr/bin/xfconf-query";
constexpr const char* kDunstctl = "/usr/bin/dunstctl";
// Longer than any run may take: each call on the bus waits a few seconds at most.
constexpr double kRunLimit = 60;

// Monday 1 March 2027: noon is inside the silence of 08:00 to 19:00, 19:00 is its end.
constexpr const char* kNoon = "2027-03-01 12:00:00";
constexpr const char* kAfternoon = "2027-03-01 15:00:00";
constexpr const char* kEvening = "2027-03-01 19:00:00";

double localTime(int hour) {
  tm parts{};
  parts.tm_year = 2027 - 1900;
  parts.tm_mon = 2;
  parts.tm_mday = 1;
  parts.tm_hour = hour;
  parts.tm_isdst = -1;
  return static_cast<double>(mktime(&parts));
}

// A home, a private session bus with the desktop of one test on it, and runs of the real
// executable in that session.
class DesktopWorld {
 public:
  DesktopWorld() {
    mkdir((home_.path() / "run").c_str(), 0700);
    env_ = {{"DBUS_SESSION_BUS_ADDRESS", bus_.address()},
            {"XDG_CONFIG_HOME", config().string()},
            {"XDG_RUNTIME_DIR", (home_.path() / "run").string()},
            {"XDG_DATA_HOME", (home_.path() / ".local/share").string()},
            {"XDG_CACHE_HOME", (home_.path() / ".cache").string()},
            {"NO_AT_BRIDGE", "1"},
            {"DONT_FAKE_MONOTONIC", "1"}};
    // The sanitizer runtime wants to be loaded first; faketime's library comes before it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env_["ASAN_OPTIONS"] =
        std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    // The silence from 08:00 to 19:00 every day, no source, no feed (with "claude" hidden), and a
    // model server nobody answers.
    EXPECT_TRUE(store().update({{"silence", true},
                                {"silenceWeekdays", false},
                                {"morning", 480},
                                {"evening", 1140},
                                {"messages", false},
                                {"whatsapp", false},
                                {"groups", false},
                                {"mail", false},
                                {"calls", false},
                                {"hiddenStars", {"claude"}},
                                {"modelloLocale", "http://127.0.0.1:9/v1"}}));
  }

  bool busStarted() const { return bus_.started(); }
  const std::string& busAddress() const { return bus_.address(); }
  testing::FixtureHome& fixture() { return home_; }
  const fs::path& home() const { return home_.path(); }
  fs::path config() const { return home_.path() / ".config"; }
  std::map<std::string, std::string>& env() { return env_; }
  platform::Preferences store() const { return platform::Preferences(home_.path()); }

  // Starts a daemon of the desktop and waits until it owns `name`: empty, or why it could not.
  std::string startDaemon(const std::vector<std::string>& argv, const std::string& name) {
    if (access(argv[0].c_str(), X_OK) != 0) return argv[0] + " is not installed";
    daemons_.push_back(std::make_unique<testing::DesktopDaemon>(argv, env_));
    if (!daemons_.back()->started() || !testing::waitForOwner(bus_.address(), name)) {
      return argv[0] + " did not take " + name;
    }
    return "";
  }

  ServerStandIn* standIn(ServerStandInOptions options) {
    standIn_ = ServerStandIn::own(bus_.address(), std::move(options));
    return standIn_.get();
  }
  ServerStandIn* standIn() const { return standIn_.get(); }

  // The executable at the local time `when`, or now when empty.
  testing::RunResult zirta(std::vector<std::string> args, const std::string& when = "") {
    if (when.empty())
      return testing::runProgram(testing::zirtaExe(), args, home(), env_, kRunLimit);
    args.insert(args.begin(), {"-m", "-f", "@" + std::string(when), testing::zirtaExe()});
    return testing::runProgram(kFaketime, args, home(), env_, kRunLimit);
  }

  // A tool of the desktop's own, in the same session.
  std::optional<std::string> tool(const std::string& path, const std::vector<std::string>& args) {
    testing::RunResult run = testing::runProgram(path, args, home(), env_, kRunLimit);
    if (run.status != 0) return std::nullopt;
    return run.out;
  }

  // The line of `--settimana` that tells Do Not Disturb and the desktop.
  std::string weekState() {
    const std::string out = zirta({"--settimana"}).out;
    const size_t first = out.find('\n');
    return first == std::string::npos ? out : out.substr(first + 1);
  }

  json intervals() const { return store().get(kSilenceIntervalsKey).value_or(json()); }

 private:
  testing::FixtureHome home_;
  testing::PrivateBus bus_;
  std::map<std::string, std::string> env_;
  std::vector<std::unique_ptr<testing::DesktopDaemon>> daemons_;
  std::unique_ptr<ServerStandIn> standIn_;
};

std::optional<bool> trueOrFalse(const std::optional<std::string>& text) {
  if (text == "true\n") return true;
  if (text == "false\n") return false;
  return std::nullopt;
}

// One desktop as the tests set it up.
struct DesktopCase {
  const char* name;
  const char* desktop;  // as --settimana names it
  // Starts its server on the world's bus: empty, or why it cannot run here.
  std::function<std::string(DesktopWorld&)> start;
  // What the server itself says of its Do Not Disturb.
  std::function<std::optional<bool>(DesktopWorld&)> says;
  // The user's own switch; null where the user's state is not the silence's (Plasma).
  std::function<void(DesktopWorld&, bool)> userSwitches;
};

std::string startGnome(DesktopWorld& w) {
  if (access(kGsettings, X_OK) != 0) return "gsettings is not installed";
  std::string problem = w.startDaemon({"/usr/libexec/dconf-service"}, "ca.desrt.dconf");
  if (!problem.empty()) return problem;
  return w.standIn({.serverName = "gnome-shell"}) ? "" : "the name is taken";
}

std::optional<bool> gnomeSays(DesktopWorld& w) {
  auto banners =
      trueOrFalse(w.tool(kGsettings, {"get", "org.gnome.desktop.notifications", "show-banners"}));
  if (!banners) return std::nullopt;
  return !*banners;
}

std::string startPlasma(DesktopWorld& w) {
  return w.standIn({.serverName = "Plasma",
                    .plasmaConfig = w.config() / "plasmanotifyrc",
                    .plasmaNow = localTime(12)})
             ? ""
             : "the name is taken";
}

std::string startXfce(DesktopWorld& w) {
  if (access(kXfconfQuery, X_OK) != 0) return "xfconf-query is not installed";
  if (!getenv("DISPLAY")) return "no display for xfce4-notifyd";
  std::string problem =
      w.startDaemon({"/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"}, "org.xfce.Xfconf");
  if (!problem.empty()) return problem;
  return w.startDaemon({"/usr/lib/x86_64-linux-gnu/xfce4/notifyd/xfce4-notifyd"},
                       "org.freedesktop.Notifications");
}

std::optional<bool> xfceSays(DesktopWorld& w) {
  // A property never written is xfce4-notifyd's default, off.
  auto value = w.tool(kXfconfQuery, {"-c", "xfce4-notifyd", "-p", "/do-not-disturb"});
  return value ? trueOrFalse(value) : std::optional<bool>(false);
}

std::string startDunst(DesktopWorld& w) {
  if (access(kDunstctl, X_OK) != 0) return "dunstctl is not installed";
  if (!getenv("DISPLAY")) return "no display for dunst";
  return w.startDaemon({"/usr/bin/dunst"}, "org.freedesktop.Notifications");
}

std::string startMako(DesktopWorld& w) {
  platform::writeFileAtomically(w.config() / "mako" / "config",
                                "font=monospace 10\n\n[mode=do-not-disturb]\ninvisible=1\n");
  return w.standIn({.serverName = "mako"}) ? "" : "the name is taken";
}

bool hasMode(const std::vector<std::string>& modes) {
  return std::find(modes.begin(), modes.end(), "do-not-disturb") != modes.end();
}

const DesktopCase kGnome = {"GNOME", "GNOME", startGnome, gnomeSays, [](DesktopWorld& w, bool on) {
                              w.tool(kGsettings, {"set", "org.gnome.desktop.notifications",
                                                  "show-banners", on ? "false" : "true"});
                            }};
const DesktopCase kPlasma = {
    "Plasma", "KDE", startPlasma,
    [](DesktopWorld& w) -> std::optional<bool> { return w.standIn()->inhibited(); }, nullptr};
const DesktopCase kXfce = {"XFCE", "XFCE", startXfce, xfceSays, [](DesktopWorld& w, bool on) {
                             w.tool(kXfconfQuery,
                                    {"-c", "xfce4-notifyd", "-p", "/do-not-disturb", "-n", "-t",
                                     "bool", "-s", on ? "true" : "false"});
                           }};
const DesktopCase kDunst = {
    "dunst", "dunst", startDunst,
    [](DesktopWorld& w) { return trueOrFalse(w.tool(kDunstctl, {"is-paused"})); },
    [](DesktopWorld& w, bool on) {
      w.tool(kDunstctl, {"set-paused", on ? "true" : "false"});
    }};
const DesktopCase kMako = {
    "mako", "mako", startMako,
    [](DesktopWorld& w) -> std::optional<bool> { return hasMode(w.standIn()->modes()); },
    [](DesktopWorld& w, bool on) {
      std::vector<std::string> modes = {"default"};
      if (on) modes.push_back("do-not-disturb");
      w.standIn()->setModes(modes);
    }};

std::string caseName(const ::testing::TestParamInfo<DesktopCase>& info) { return info.param.name; }

std::string stateLine(const std::string& state, const std::string& desktop) {
  return "Non disturbare: " + state + ", desktop: " + desktop + ", modello: non disponibile\n";
}

class DesktopSilence : public ::testing::TestWithParam<DesktopCase> {
 protected:
  void SetUp() override {
    if (access(kFaketime, X_OK) != 0) GTEST_SKIP() << "faketime is not installed";
    if (!world_.busStarted()) GTEST_SKIP() << "dbus-daemon is not available";
    const std::string problem = GetParam().start(world_);
    if (!problem.empty()) GTEST_SKIP() << problem;
  }

  std::optional<bool> says() { return GetParam().says(world_); }

  DesktopWorld world_;
};

TEST_P(DesktopSilence, SwitchesOnForTheSilenceAndOffAtTheEvening) {
  const DesktopCase& c = GetParam();
  EXPECT_EQ(says(), false);
  testing::RunResult on = world_.zirta({"--orlea"}, kNoon);
  EXPECT_EQ(on.status, 0);
  EXPECT_FALSE(on.stopped);
  EXPECT_EQ(says(), true);
  EXPECT_EQ(world_.weekState(), stateLine("acceso", c.desktop));
  const json intervals = world_.intervals();
  ASSERT_EQ(intervals.size(), 1u) << intervals;
  EXPECT_NEAR(intervals[0][0].get<double>(), localTime(12), 30);
  EXPECT_EQ(intervals[0][1], 0);

  // A run later in the silence switches nothing again.
  EXPECT_EQ(world_.zirta({"--orlea"}, kAfternoon).status, 0);
  EXPECT_EQ(world_.intervals(), intervals);

  testing::RunResult off = world_.zirta({"--orlea"}, kEvening);
  EXPECT_EQ(off.status, 0);
  EXPECT_EQ(says(), false);
  EXPECT_EQ(world_.weekState(), stateLine("spento", c.desktop));
  ASSERT_EQ(world_.intervals().size(), 1u);
  EXPECT_EQ(world_.intervals()[0][0], intervals[0][0]);
  EXPECT_NEAR(world_.intervals()[0][1].get<double>(), localTime(19), 30);
  EXPECT_FALSE(world_.store().get(kSilenceFailedKey));
}

TEST_P(DesktopSilence, AWaveDuringTheSilenceGoesOutCriticalAsAMessageReceived) {
  auto monitor = platform::NotifyMonitor::watch(world_.busAddress());
  ASSERT_TRUE(monitor);
  ASSERT_TRUE(world_.store().set("messages", true));
  world_.fixture().addChat("+393331234567",
                           {{.text = "È urgente, chiamami", .date = localTime(12) - 600}});
  EXPECT_EQ(world_.zirta({"--orlea"}, kNoon).status, 0);
  std::vector<std::string> sent = monitor->notifications(1, 10);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("'urgency': <byte 0x02>"), std::string::npos) << sent[0];
  EXPECT_NE(sent[0].find("'category': <'im.received'>"), std::string::npos) << sent[0];
}

INSTANTIATE_TEST_SUITE_P(EveryDesktop, DesktopSilence,
                         ::testing::Values(kGnome, kPlasma, kXfce, kDunst, kMako), caseName);

// The desktops where the user's own switch is the very state the silence switches.
class UsersOwnSwitch : public DesktopSilence {};

TEST_P(UsersOwnSwitch, IsKeptOnAtTheEveningAndNeverSwitchedOnAgainWhenTurnedOff) {
  const DesktopCase& c = GetParam();
  // Already on when the silence begins: left on at the evening.
  c.userSwitches(world_, true);
  EXPECT_EQ(world_.zirta({"--orlea"}, kNoon).status, 0);
  EXPECT_EQ(world_.store().get(kSilenceFoundOnKey), json(true));
  EXPECT_EQ(world_.intervals().size(), 1u);
  EXPECT_EQ(world_.zirta({"--orlea"}, kEvening).status, 0);
  EXPECT_EQ(says(), true);
  EXPECT_FALSE(world_.store().get(kSilenceFoundOnKey));
  EXPECT_NE(world_.intervals()[0][1], 0);

  // Switched off by the user in the middle of the next silence: not switched on again that day.
  c.userSwitches(world_, false);
  EXPECT_EQ(world_.zirta({"--orlea"}, "2027-03-02 12:00:00").status, 0);
  EXPECT_EQ(says(), true);
  c.userSwitches(world_, false);
  EXPECT_EQ(world_.zirta({"--orlea"}, "2027-03-02 15:00:00").status, 0);
  EXPECT_EQ(says(), false);
  EXPECT_EQ(world_.zirta({"--orlea"}, "2027-03-02 19:00:00").status, 0);
  EXPECT_EQ(says(), false);
  EXPECT_EQ(world_.intervals().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(SharedStateDesktops, UsersOwnSwitch,
                         ::testing::Values(kGnome, kXfce, kDunst, kMako), caseName);

TEST(PlasmaSilence, SilencesUntilTheEveningAndKeepsTheRestOfTheUsersFile) {
  if (access(kFaketime, X_OK) != 0) GTEST_SKIP() << "faketime is not installed";
  DesktopWorld world;
  if (!world.busStarted()) GTEST_SKIP() << "dbus-daemon is not available";
  ASSERT_EQ(startPlasma(world), "");
  const fs::path file = world.config() / "plasmanotifyrc";
  // The user's own file, with what KConfig would not read kept as well.
  const std::string mine =
      "[Applications][org.kde.kmail2]\nShowPopups=false\n\n# mio\n"
      "[DoNotDisturb]\nWhenScreensMirrored=false\r\nrotta senza uguale\n\n[Notifications]\n"
      "PopupPosition=TopRight";
  ASSERT_TRUE(platform::writeFileAtomically(file, mine, 0600));

  EXPECT_EQ(world.zirta({"--orlea"}, kNoon).status, 0);
  EXPECT_EQ(platform::readFile(file),
            "[Applications][org.kde.kmail2]\nShowPopups=false\n\n# mio\n"
            "[DoNotDisturb]\nUntil=2027,3,1,19,0,0\nWhenScreensMirrored=false\r\n"
            "rotta senza uguale\n\n[Notifications]\nPopupPosition=TopRight");
  EXPECT_TRUE(world.standIn()->inhibited());
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  EXPECT_EQ(world.zirta({"--orlea"}, kEvening).status, 0);
  EXPECT_EQ(platform::readFile(file), mine);

  // A silence of the user's own that lasts beyond the evening is neither shortened nor ended.
  const std::string longer = "[DoNotDisturb]\nUntil=2027,3,8,9,0,0\n";
  ASSERT_TRUE(platform::writeFileAtomically(file, longer, 0600));
  EXPECT_EQ(world.zirta({"--orlea"}, "2027-03-02 12:00:00").status, 0);
  EXPECT_EQ(world.zirta({"--orlea"}, "2027-03-02 19:00:00").status, 0);
  EXPECT_EQ(platform::readFile(file), longer);
  EXPECT_EQ(world.intervals().size(), 2u);
}

TEST(DesktopSilenceFailure, AnswersUnavailableAndChangesNothingElse) {
  if (access(kFaketime, X_OK) != 0) GTEST_SKIP() << "faketime is not installed";
  struct Case {
    const char* name;
    std::function<void(DesktopWorld&)> arrange;
    std::string state;  // the line of --settimana
  } cases[] = {
      {"no session bus", [](DesktopWorld& w) { w.env()["DBUS_SESSION_BUS_ADDRESS"] = ""; },
       stateLine("non leggibile", "non supportato")},
      {"no notification server", [](DesktopWorld&) {},
       stateLine("non leggibile", "non supportato")},
      {"a server we cannot switch",
       [](DesktopWorld& w) { ASSERT_TRUE(w.standIn({.serverName = "Notification Daemon"})); },
       stateLine("non leggibile", "non supportato")},
      {"a server that never answers",
       [](DesktopWorld& w) { ASSERT_TRUE(w.standIn({.serverName = "dunst", .silent = true})); },
       stateLine("non leggibile", "non supportato")},
      {"GNOME without its settings schema",
       [](DesktopWorld& w) {
         ASSERT_TRUE(w.standIn({.serverName = "gnome-shell"}));
         w.env()["XDG_DATA_DIRS"] = (w.home() / "nessuno").string();
       },
       stateLine("non leggibile", "GNOME")},
      {"GNOME without its settings daemon",
       [](DesktopWorld& w) { ASSERT_TRUE(w.standIn({.serverName = "gnome-shell"})); },
       stateLine("spento", "GNOME")},
      {"Plasma with a plasmanotifyrc it cannot be written over",
       [](DesktopWorld& w) {
         ASSERT_TRUE(startPlasma(w).empty());
         fs::create_directories(w.config() / "plasmanotifyrc");
       },
       stateLine("spento", "KDE")},
      {"mako without a do-not-disturb mode",
       [](DesktopWorld& w) { ASSERT_TRUE(w.standIn({.serverName = "mako"})); },
       stateLine("spento", "mako")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopWorld world;
    if (!world.busStarted()) GTEST_SKIP() << "dbus-daemon is not available";
    c.arrange(world);
    testing::RunResult run = world.zirta({"--orlea"}, kNoon);
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.stopped);
    const json after = world.store().all();
    EXPECT_TRUE(after.contains(kSilenceFailedKey));
    for (const char* key : {kSilenceAppliedKey, kSilenceIntervalsKey, kSilenceFoundOnKey}) {
      EXPECT_FALSE(after.contains(key)) << key;
    }
    EXPECT_EQ(world.weekState(), c.state);
    if (world.standIn() != nullptr) {
      EXPECT_EQ(world.standIn()->modes(), std::vector<std::string>{"default"});
    }
  }
}

TEST(DesktopSilenceFailure, TheSceneIsToldTheDesktopCannotBeSwitched) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  testing::ScopedBusAddress use(bus.address());
  testing::TempHome home;
  Settings s;
  s.silence = true;
  s.silenceWeekdays = false;
  s.morning = 0;
  s.evening = 1439;
  SilenceContext context{home.path(), kShortcutsTool, SilenceSwitch::kDesktop};
  EXPECT_EQ(applySilence(s, /*force=*/true, context, localTime(12)),
            "non disturbare non disponibile su questo desktop");
  EXPECT_FALSE(shortcutsInstalled(context));
  EXPECT_EQ(doNotDisturbOn(context), std::nullopt);
}

}  // namespace
}  // namespace zirta
