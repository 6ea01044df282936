#include "zirta/tides/tide_cycle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "testing/fixture_home.h"
#include "testing/loopback_server.h"
#include "testing/private_bus.h"
#include "testing/silent_socket.h"
#include "testing/temp_home.h"
#include "testing/unix_listener.h"
#include "zirta/platform/bus_stand_in.h"
#include "zirta/platform/files.h"
#include "zirta/platform/preferences.h"
#include "zirta/tides/notify.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::BusStandIn;
using testing::FixtureHome;

constexpr const char* kFaketime = "/usr/bin/faketime";
constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr uid_t kNobody = 65534;
// Monday 14 December 2026, 18:31 UTC, one minute into the default evening tide (18:30).
constexpr double kMonday1831 = 1797273060;
constexpr double kHour = 3600;
// Longer than any run may take: the agent's deliveries wait at most about 30 seconds.
constexpr double kRunLimit = 60;

using testing::trelvoAlert;

// The tide's notification as a server without actions receives it from a copy outside a bundle.
std::string tideNotify(const std::string& body) {
  return "Notify ('Orlea', uint32 0, 'local.orlea.zirta', '1 messaggio da leggere e rispondere', "
         "'" +
         body +
         "', @as [], {'desktop-entry': <'local.orlea.zirta'>, 'urgency': <byte 0x01>, "
         "'category': <'im.received'>, 'image-path': <'local.orlea.zirta'>}, -1)";
}

TEST(WeekLine, TellsTheMessagesArrivedInSilenceAndTheWholeHoursGivenBack) {
  EXPECT_EQ(weekLineText(3, 7),
            "Questa settimana: 3 messaggi arrivati nel silenzio, circa 0 ore restituite.");
  EXPECT_EQ(weekLineText(12, 150),
            "Questa settimana: 12 messaggi arrivati nel silenzio, circa 2 ore restituite.");
  EXPECT_EQ(weekLineText(0, 90), std::nullopt);
}

TEST(TideSummaryDelivery, AddsTheWeekLineOrSendsItAloneOnACleanBeach) {
  Debt anna;
  anna.who = "Anna";
  anna.date = nowSeconds() - 5 * kHour - 60;
  const std::string week =
      "Questa settimana: 3 messaggi arrivati nel silenzio, circa 0 ore restituite.";
  struct Case {
    const char* name;
    std::vector<Debt> debts;
    std::optional<std::string> weekLine;
    std::vector<std::pair<std::string, std::string>> sent;
    std::string printed;
  } cases[] = {
      {"debts and a week line",
       {anna},
       week,
       {{"1 messaggio da leggere e rispondere", "Anna (5 h)\n" + week}},
       "Avviso: Trelvo\n"},
      {"debts only",
       {anna},
       std::nullopt,
       {{"1 messaggio da leggere e rispondere", "Anna (5 h)"}},
       "Avviso: Trelvo\n"},
      {"a week line only", {}, week, {{"La spiaggia è pulita", week}}, ""},
      {"nothing to say", {}, std::nullopt, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempHome home;
    testing::UnixListener trelvo(trelvoSocketPath(home.path()));
    Scan scan;
    scan.debts = c.debts;
    Settings settings;
    settings.alerts = AlertTarget::kTrelvo;
    std::ostringstream out;
    deliverSummary(scan, settings, c.weekLine, out, home.path());
    EXPECT_EQ(out.str(), c.printed);
    auto received = trelvo.waitFor(c.sent.size(), 5);
    std::vector<std::pair<std::string, std::string>> sent;
    for (const auto& bytes : received) sent.push_back(trelvoAlert(bytes));
    EXPECT_EQ(sent, c.sent);
  }
}

// The real executable on a fixture home, with the clock set to a local time in UTC.
class TideCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kFaketime, X_OK) != 0) GTEST_SKIP() << "faketime is not installed";
    home_.create(testing::Store::Messages);
    home_.write(".local/share/contacts/anna.vcf",
                "BEGIN:VCARD\nVERSION:3.0\nN:Rossi;Anna;;;\nTEL:+39 333 123 4567\nEND:VCARD\n");
    environment_ = {{"TZ", "UTC"},
                    {"DONT_FAKE_MONOTONIC", "1"},
                    {"XDG_RUNTIME_DIR", (home_.path() / "run").string()}};
    // The sanitizer runtime wants to be loaded first; faketime's library comes before it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment_["ASAN_OPTIONS"] =
        std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    // The slow part reads the stars: with "claude" hidden no feed is asked for.
    preferences({{"whatsapp", false},
                 {"groups", false},
                 {"mail", false},
                 {"calls", false},
                 {"hiddenStars", {"claude"}}});
  }

  void preferences(const json& values) {
    ASSERT_TRUE(platform::Preferences(home_.path()).update(values));
  }
  std::optional<json> preference(const std::string& key) {
    return platform::Preferences(home_.path()).get(key);
  }
  // Anna has been waiting since five hours before 18:31 with a question.
  void annaWaits() {
    home_.addChat("+393331234567",
                  {{.text = "Ci vediamo domani?", .date = kMonday1831 - 5 * kHour}});
  }
  // Runs zirta at `when` (UTC) with `args`; `bus` empty means no session bus at all. With
  // `unprivileged`, a run by root runs as nobody, for whom permissions hold.
  testing::RunResult zirtaAt(const std::string& when, std::vector<std::string> args,
                             const std::string& bus = "", bool unprivileged = false) {
    args.insert(args.begin(), {"-m", "-f", "@" + when, testing::zirtaExe()});
    std::string program = kFaketime;
    if (unprivileged && geteuid() == 0) {
      args.insert(args.begin(),
                  {"--reuid=65534", "--regid=65534", "--clear-groups", "--", kFaketime});
      program = kSetpriv;
    }
    auto env = environment_;
    env["DBUS_SESSION_BUS_ADDRESS"] = bus;
    return testing::runProgram(program, args, home_.path(), env, kRunLimit);
  }

  FixtureHome home_;
  std::map<std::string, std::string> environment_;
};

TEST_F(TideCycle, DeliversTheDueTideToTrelvoOnceADay) {
  annaWaits();
  preferences({{"alerts", "trelvo"}});
  testing::UnixListener trelvo(trelvoSocketPath(home_.path()));

  auto early = zirtaAt("2026-12-14 18:29:00", {"--orlea"});
  EXPECT_EQ(early.status, 0);
  EXPECT_EQ(early.out, "");

  auto run = zirtaAt("2026-12-14 18:31:00", {"--orlea"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "— orlea della sera, 14/12/26, 18:31\n"
            "Da leggere e da rispondere: 1 (1 con una domanda)\n"
            "Da leggere ma senza bisogno di risposta (grazie, ok, servizi), non contati: 0\n"
            "Conversazioni con messaggi da leggere: Messaggi 1, WhatsApp 0, Gruppi 0, Email 0\n"
            "\n"
            "? Messaggi  Anna Rossi — 1 da leggere, 5 h\n"
            "    «Ci vediamo domani?»\n"
            "Avviso: Trelvo\n");
  auto received = trelvo.waitFor(1, 5);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(trelvoAlert(received[0]),
            std::make_pair(std::string("1 messaggio da leggere e rispondere"),
                           std::string("Anna Rossi (5 h)")));
  EXPECT_EQ(preference("lastTide-sera"), "2026-12-14-sera");

  auto again = zirtaAt("2026-12-14 19:45:00", {"--orlea"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(trelvo.waitFor(2, 0.5).size(), 1u);
}

TEST_F(TideCycle, WithoutTrelvoTheSummaryReachesTheDesktopServer) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  auto server = BusStandIn::own(bus.address(), "org.freedesktop.Notifications", 7);
  ASSERT_TRUE(server);
  annaWaits();
  testing::UnixListener trelvo(trelvoSocketPath(home_.path()));  // listening but not running

  auto run = zirtaAt("2026-12-14 18:31:00", {"--orlea"}, bus.address());
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\nAvviso: desktop\n"), std::string::npos) << run.out;
  EXPECT_EQ(server->calls(), std::vector<std::string>{tideNotify("Anna Rossi (5 h)")});
  EXPECT_TRUE(trelvo.waitFor(1, 0.3).empty());
  EXPECT_EQ(preference("lastTide-sera"), "2026-12-14-sera");
}

// A wave is critical, so it shows through the desktop's Do Not Disturb, and opens its
// conversation; the tide after it is normal and opens the first one.
TEST_F(TideCycle, AWaveGoesOutCriticalAndEachNotificationOpensItsConversation) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  auto server =
      BusStandIn::own(bus.address(), "org.freedesktop.Notifications", 7, {"body", "actions"});
  ASSERT_TRUE(server);
  home_.addChat("+393331234567", {{.text = "Urgente, chiamami", .date = kMonday1831 - 600}});
  preferences({{"alerts", "mac"}, {"vip", json::array({"Anna"})}});
  auto run = zirtaAt("2026-12-14 18:31:00", {"--orlea"}, bus.address());
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> calls = server->calls();
  ASSERT_EQ(calls.size(), 2u) << run.out;
  EXPECT_NE(calls[0].find("'urgency': <byte 0x02>, 'category': <'im.received'>"), std::string::npos)
      << calls[0];
  EXPECT_NE(calls[1].find("'urgency': <byte 0x01>, 'category': <'im.received'>"), std::string::npos)
      << calls[1];
  for (const std::string& call : calls) EXPECT_NE(call.find("['default', '']"), std::string::npos);
}

// A server that takes calls and never answers costs the run one wait: after it, the run's other
// notifications fail at once without reaching it.
TEST_F(TideCycle, ASilentNotificationServerCostsTheRunOneWaitInAll) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  auto server = BusStandIn::own(bus.address(), "org.freedesktop.Notifications", 7, {"body"},
                                /*silent=*/true);
  ASSERT_TRUE(server);
  annaWaits();
  home_.addChat("+393339999999", {{.text = "Urgente, chiamami", .date = kMonday1831 - 600}});
  preferences({{"alerts", "mac"}, {"vip", json::array({"Anna"})}});
  auto run = zirtaAt("2026-12-14 18:31:00", {"--orlea"}, bus.address());
  EXPECT_FALSE(run.stopped);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\nAvviso: desktop\n"), std::string::npos) << run.out;
  // The wave's question was the only call that reached the server.
  EXPECT_EQ(server->calls(), std::vector<std::string>{"GetCapabilities ()"});
  EXPECT_EQ(preference("lastTide-sera"), "2026-12-14-sera");
}

TEST_F(TideCycle, NamesReachEveryChannelAsValidTextWithMarkupKeptAsText) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  // A name that is not UTF-8 and carries markup, as any handle can.
  home_.addChat("<b>anna</b>&co\xFF@example.com",
                {{.text = "Ci vediamo domani?", .date = kMonday1831 - 5 * kHour}});
  const std::string shownName = "<b>anna</b>&co\uFFFD@example.com";
  const std::string escapedName = "&lt;b&gt;anna&lt;/b&gt;&amp;co\uFFFD@example.com";
  const struct {
    const char* name;
    std::vector<std::string> capabilities;
    std::string body;
  } servers[] = {
      {"plain bodies", {"body"}, shownName + " (5 h)"},
      {"bodies with markup", {"body", "body-markup"}, escapedName + " (5 h)"},
  };
  preferences({{"alerts", "mac"}});
  for (const auto& s : servers) {
    SCOPED_TRACE(s.name);
    auto server =
        BusStandIn::own(bus.address(), "org.freedesktop.Notifications", 7, s.capabilities);
    ASSERT_TRUE(server);
    auto run = zirtaAt("2026-12-14 18:31:00", {"--notifica"}, bus.address());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(server->calls(), std::vector<std::string>{tideNotify(s.body)});
  }

  preferences({{"alerts", "trelvo"}});
  testing::UnixListener trelvo(trelvoSocketPath(home_.path()));
  auto run = zirtaAt("2026-12-14 18:31:00", {"--notifica"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Avviso: Trelvo\n"), std::string::npos) << run.out;
  auto received = trelvo.waitFor(1, 5);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(trelvoAlert(received[0]).second, shownName + " (5 h)");
}

TEST_F(TideCycle, WithoutASessionBusTheAlertStillCountsAsGivenToTheMac) {
  annaWaits();
  auto run = zirtaAt("2026-12-14 18:31:00", {"--orlea"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("— orlea della sera, ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("\nAvviso: desktop\n"), std::string::npos) << run.out;
  EXPECT_EQ(preference("lastTide-sera"), "2026-12-14-sera");
}

TEST_F(TideCycle, NotificaSendsTheSummaryNowOnlyWhenSomeoneWaits) {
  preferences({{"alerts", "trelvo"}});
  testing::UnixListener trelvo(trelvoSocketPath(home_.path()));

  auto nobody = zirtaAt("2026-12-14 12:00:00", {"--notifica"});
  EXPECT_EQ(nobody.status, 0);
  EXPECT_EQ(nobody.out,
            "Da leggere e da rispondere: 0 (0 con una domanda)\n"
            "Da leggere ma senza bisogno di risposta (grazie, ok, servizi), non contati: 0\n"
            "Conversazioni con messaggi da leggere: Messaggi 0, WhatsApp 0, Gruppi 0, Email 0\n"
            "\n");
  EXPECT_TRUE(trelvo.waitFor(1, 0.3).empty());

  annaWaits();
  auto anna = zirtaAt("2026-12-14 18:31:00", {"--notifica", "--json"});
  EXPECT_EQ(anna.status, 0);
  EXPECT_NE(anna.out.find("\"debiti\": 1"), std::string::npos) << anna.out;
  EXPECT_EQ(anna.out.substr(anna.out.size() - 15), "Avviso: Trelvo\n");
  auto received = trelvo.waitFor(1, 5);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(trelvoAlert(received[0]).second, "Anna Rossi (5 h)");
  // Asked for now, not a tide: nothing is marked.
  EXPECT_EQ(preference("lastTide-sera"), std::nullopt);
}

TEST_F(TideCycle, AnEmptyTideIsConsumedAndTheMailWeOpenedIsClosed) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  auto mail = BusStandIn::own(bus.address(), kMailApp);
  auto server = BusStandIn::own(bus.address(), "org.freedesktop.Notifications");
  ASSERT_TRUE(mail && server);
  preferences({{"openedMail", true}, {"morningOn", true}, {"morning", 450}});

  auto run = zirtaAt("2026-12-14 07:30:00", {"--orlea"}, bus.address());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("— orlea della mattino, 14/12/26, 07:30\n", 0), 0u) << run.out;
  EXPECT_EQ(run.out.find("Avviso"), std::string::npos) << run.out;
  EXPECT_TRUE(server->calls().empty());
  EXPECT_EQ(preference("lastTide-mattino"), "2026-12-14-mattino");
  EXPECT_EQ(preference("openedMail"), std::nullopt);
  EXPECT_EQ(mail->calls(), std::vector<std::string>{"ActivateAction ('quit', @av [], @a{sv} {})"});
}

// A peer that accepts and never answers, or never accepts at all, costs a run at most its
// deadlines: the bus counts as no bus, Trelvo as closed.
TEST_F(TideCycle, PeersThatNeverAnswerCannotHoldTheRun) {
  annaWaits();
  using testing::SilentSocket;
  SilentSocket silentBus(home_.path() / "silent-bus", SilentSocket::Backlog::kRoomy);
  struct Case {
    const char* name;
    const char* alerts;
    std::optional<SilentSocket::Backlog> trelvo;
    std::string alertLine;
  } cases[] = {
      {"a bus that never answers", "auto", std::nullopt, "\nAvviso: desktop\n"},
      {"Trelvo never accepts", "trelvo", SilentSocket::Backlog::kFull,
       "\nAvviso: nessuno: Trelvo è chiusa\n"},
      {"Trelvo never reads", "trelvo", SilentSocket::Backlog::kRoomy, "\nAvviso: Trelvo\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    preferences({{"alerts", c.alerts}, {"lastTide-sera", nullptr}});
    std::optional<SilentSocket> trelvo;
    if (c.trelvo) trelvo.emplace(trelvoSocketPath(home_.path()), *c.trelvo);
    auto run = zirtaAt("2026-12-14 18:31:00", {"--orlea"}, silentBus.busAddress());
    EXPECT_FALSE(run.stopped);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(c.alertLine), std::string::npos) << run.out;
    EXPECT_EQ(preference("lastTide-sera"), "2026-12-14-sera");
  }

  // The bus found through the runtime folder, asked whether Mail runs.
  SilentSocket runtimeBus(home_.path() / "run" / "bus", SilentSocket::Backlog::kRoomy);
  auto sources = zirtaAt("2026-12-14 18:31:00", {"--fonti"});
  EXPECT_FALSE(sources.stopped);
  EXPECT_EQ(sources.status, 0);
  EXPECT_NE(sources.out.find("Messaggi"), std::string::npos) << sources.out;
}

// Every alert is remembered in the store before it goes out. A store that cannot be written
// (or exists and cannot be read) sends nothing, says so once per run, and loses nothing: before,
// every run sent the tide and the waves again, and an unreadable store was replaced.
TEST_F(TideCycle, AStoreThatCannotBeWrittenOrReadAlertsNothingAndLosesNothing) {
  if (geteuid() == 0 && access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
  annaWaits();
  home_.addChat("+393339999999", {{.text = "Urgente, chiamami", .date = kMonday1831 - 600}});
  home_.close();
  preferences({{"alerts", "trelvo"},
               {"vip", json::array({"Anna"})},
               {"signature", "Luca"},
               {"eveningOn", true}});
  const fs::path folder = home_.path() / ".config/orlea-zirta";
  const fs::path file = folder / "preferences.json";
  const fs::path lock = folder / "preferences.lock";
  const std::string stored = *platform::readFile(file);
  // Runs by root go through as nobody: the home must be open to it.
  for (const auto& entry : fs::recursive_directory_iterator(home_.path())) {
    fs::permissions(entry.path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
  }
  fs::permissions(home_.path(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  testing::UnixListener trelvo(trelvoSocketPath(home_.path()));
  fs::permissions(trelvoSocketPath(home_.path()), fs::perms::all);

  struct Case {
    const char* name;
    bool unprivileged;
    std::function<void()> damage;
    std::function<void()> repair;
  } cases[] = {
      {"the lock is a folder", false,
       [&] {
         fs::remove(lock);
         fs::create_directory(lock);
       },
       [&] { fs::remove(lock); }},
      {"the folder is read-only", true,
       [&] { fs::permissions(folder, fs::perms::owner_all, fs::perm_options::remove); },
       [&] { fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add); }},
      {"the file cannot be read", true,
       [&] {
         fs::remove(lock);
         if (geteuid() == 0) {
           ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
         }
         fs::permissions(file, fs::perms::none);
       },
       [&] {
         if (geteuid() == 0) {
           ASSERT_EQ(chown(folder.c_str(), 0, 0), 0);
         }
         fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    for (const char* when : {"2026-12-14 18:31:00", "2026-12-14 18:33:00", "2026-12-14 18:35:00"}) {
      auto run = zirtaAt(when, {"--orlea"}, "", c.unprivileged);
      EXPECT_FALSE(run.stopped);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, "Avviso: nessuno: impossibile scrivere " + file.string() + "\n");
    }
    c.repair();
    EXPECT_TRUE(trelvo.waitFor(1, 0.3).empty());
    EXPECT_EQ(platform::readFile(file), stored);
  }
}

// Special files where our files and the sources belong are refused at once, malformed stores
// are kept aside: the run ends as usual. Before, a FIFO held it in open(), a link to /dev/zero
// was read into memory, and a deeply nested store crashed every write.
TEST_F(TideCycle, SpecialOrMalformedFilesAtOurPathsNeverStopTheRun) {
  annaWaits();
  home_.close();
  const fs::path store = home_.path() / ".config/orlea-zirta/preferences.json";
  const fs::path readings = home_.path() / ".local/share/orlea-zirta/letture.json";
  const fs::path chat = home_.dbPath(testing::Store::Messages);
  const std::string unwritable = "Avviso: nessuno: impossibile scrivere " + store.string() + "\n";
  const auto fifo = [](const fs::path& path) {
    fs::create_directories(path.parent_path());
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  };
  const auto zero = [](const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::create_symlink("/dev/zero", path);
  };
  struct Case {
    const char* name;
    fs::path path;
    std::function<void(const fs::path&)> make;
    std::string expected;  // a line the run prints
  } cases[] = {
      {"the store nested 100 000 deep", store,
       [](const fs::path& path) {
         std::ofstream(path) << "{\"altro\": " << std::string(100000, '[')
                             << std::string(100000, ']') << "}";
       },
       "\nAvviso: desktop\n"},
      {"a FIFO as the store", store, fifo, unwritable},
      {"the store a link to /dev/zero", store, zero, unwritable},
      {"a FIFO as the reading cache", readings, fifo, "\nAvviso: desktop\n"},
      {"the reading cache a link to /dev/zero", readings, zero, "\nAvviso: desktop\n"},
      {"a FIFO as the Messages database", chat, fifo, "! chat.db: non è un file regolare\n"},
  };
  const std::string saved = *platform::readFile(store);
  const std::string database = *platform::readFile(chat);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(c.path);
    c.make(c.path);
    auto run = zirtaAt("2026-12-14 18:31:00", {"--orlea"});
    EXPECT_FALSE(run.stopped);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out;
    // Put the home back as it was for the next case.
    fs::remove(c.path);
    for (const fs::path& kept : {fs::path(store.string() + ".corrupt")}) fs::remove(kept);
    std::ofstream(store, std::ios::binary) << saved;
    std::ofstream(chat, std::ios::binary) << database;
  }
  EXPECT_TRUE(fs::exists(store));
}

// Times read from the store are brought into range: tide times into the day (a far one
// overflowed the schedule), a slow-cycle start in the future counts as due, and a tide mark
// left by a clock that was ahead does not hold back today's tide.
TEST_F(TideCycle, TimesFromTheStoreCannotOverflowOrHoldTheCyclesBack) {
  annaWaits();
  preferences({{"alerts", "trelvo"}, {"mail", true}});
  testing::UnixListener trelvo(trelvoSocketPath(home_.path()));
  struct Case {
    const char* name;
    json stored;
    bool tideSent;
  } cases[] = {
      {"tide times far out of range",
       {{"morningOn", true}, {"morning", 2147483647}, {"evening", -2147483647}},
       false},
      {"a tide marked on a later day", {{"lastTide-sera", "2026-12-20-sera"}}, true},
  };
  size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    preferences(c.stored);
    auto run = zirtaAt("2026-12-14 18:31:00", {"--orlea"});
    EXPECT_FALSE(run.stopped);
    EXPECT_EQ(run.status, 0);
    if (c.tideSent) ++sent;
    EXPECT_EQ(run.out.find("Avviso: Trelvo") != std::string::npos, c.tideSent) << run.out;
    EXPECT_EQ(trelvo.waitFor(sent, 5).size(), sent);
    preferences({{"morningOn", nullptr},
                 {"morning", nullptr},
                 {"evening", nullptr},
                 {"lastTide-sera", nullptr}});
  }

  preferences({{"eveningOn", false}, {"giroLento", kMonday1831 + 86400}});
  auto run = zirtaAt("2026-12-14 18:31:00", {"--orlea"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NEAR(preference("giroLento").value_or(0).get<double>(), kMonday1831, 5);
}

// Between tides a run scans only when a source changed or the slow part (every 840 seconds) is
// due, and announces the waves it finds at once.
TEST_F(TideCycle, BackgroundRunsScanOnlyWhenSourcesChangeOrTheSlowPartIsDue) {
  preferences({{"alerts", "trelvo"}, {"eveningOn", false}});
  environment_["NO_FAKE_STAT"] = "1";  // file dates stay real: the signature must not move
  testing::UnixListener trelvo(trelvoSocketPath(home_.path()));
  const fs::path chat = home_.dbPath(testing::Store::Messages);
  // Rows are added with the databases closed and chat.db dated back, so the source signature
  // stays the same whatever was added.
  auto addQuietly = [&](const std::string& handle, const std::string& text) {
    home_.addChat(handle, {{.text = text, .date = kMonday1831 - 600}});
    home_.close();
    ASSERT_TRUE(FixtureHome::touch(chat, 1'700'000'000));
  };
  auto titles = [&](size_t count) {
    std::vector<std::string> out;
    for (const auto& bytes : trelvo.waitFor(count, count == 0 ? 0.5 : 5)) {
      out.push_back(trelvoAlert(bytes).first);
    }
    return out;
  };

  // The scene's cache files, written into our folder when it exists: the payload by every run
  // that scans, the stars by the slow part.
  const fs::path payloadFile = home_.path() / ".cache/orlea-zirta/zirta.json";
  const fs::path starsFile = home_.path() / ".cache/orlea-zirta/stelle.json";
  fs::create_directories(payloadFile.parent_path());
  auto payload = [&] { return json::parse(platform::readFile(payloadFile).value_or("")); };
  auto starsSaved = [&] {
    return json::parse(platform::readFile(starsFile).value_or("{}")).value("salvata", 0.0);
  };
  auto senders = [&] {
    std::vector<std::string> who;
    const json written = payload();
    for (const json& entry : written["elenco"]) who.push_back(entry["chi"]);
    return who;
  };

  addQuietly("+393331234567", "Urgente, chiamami");
  EXPECT_EQ(zirtaAt("2026-12-14 18:31:00", {"--orlea"}).out, "");
  EXPECT_EQ(titles(1), std::vector<std::string>{"Onda anomala · Anna Rossi"});
  auto slowCycle = [&] { return preference("giroLento").value_or(0).get<double>(); };
  EXPECT_NEAR(slowCycle(), kMonday1831, 5);
  EXPECT_TRUE(preference("firmaFonti"));
  const json first = payload();
  for (const char* key :
       {"elenco", "chiuse", "lette", "problemi", "modello", "accesso", "salvata", "firma"}) {
    EXPECT_TRUE(first.contains(key)) << key;
  }
  EXPECT_TRUE(first["firma"].is_string());
  EXPECT_NEAR(first["salvata"].get<double>(), kMonday1831, 5);
  EXPECT_EQ(senders(), std::vector<std::string>{"Anna Rossi"});
  EXPECT_NEAR(starsSaved(), kMonday1831, 5);

  addQuietly("+393339999999", "Aiuto, rispondi");
  EXPECT_EQ(zirtaAt("2026-12-14 18:33:00", {"--orlea"}).out, "");
  EXPECT_EQ(titles(1).size(), 1u);  // nothing changed on disk: no scan, no new wave
  EXPECT_NEAR(slowCycle(), kMonday1831, 5);
  EXPECT_EQ(payload(), first);
  EXPECT_NEAR(starsSaved(), kMonday1831, 5);

  EXPECT_EQ(zirtaAt("2026-12-14 18:45:01", {"--orlea"}).out, "");
  EXPECT_EQ(titles(2).back(), "Onda anomala · +393339999999");
  EXPECT_NEAR(slowCycle(), kMonday1831 + 841, 5);
  EXPECT_EQ(senders().size(), 2u);
  EXPECT_NEAR(starsSaved(), kMonday1831 + 841, 5);

  // A new message changes the signature: the next run scans and announces it at once, well
  // before the slow part is due again.
  home_.addChat("+393338888888", {{.text = "Urgente: il volo", .date = kMonday1831 + 900}});
  home_.close();
  EXPECT_EQ(zirtaAt("2026-12-14 18:47:01", {"--orlea"}).out, "");
  EXPECT_EQ(titles(3).back(), "Onda anomala · +393338888888");
  EXPECT_NEAR(slowCycle(), kMonday1831 + 841, 5);
  EXPECT_EQ(senders().size(), 3u);
  EXPECT_NEAR(starsSaved(), kMonday1831 + 841, 5);
}

TEST_F(TideCycle, TheSlowPartAlertsAStarOnlyWhenItNewlyBreaks) {
  std::atomic<bool> down = true;
  testing::LoopbackServer feed([&](const testing::Request&) {
    return testing::Reply{
        200, down ? R"({"status":{"indicator":"major"}})" : R"({"status":{"indicator":"none"}})"};
  });
  preferences({{"alerts", "trelvo"},
               {"hiddenStars", json::array()},
               {"stelleFonti", {{"claude", feed.root()}}}});
  testing::UnixListener trelvo(trelvoSocketPath(home_.path()));
  const std::pair<std::string, std::string> broken = {"Una stella è rossa",
                                                      "Claude: guasto in corso"};
  const fs::path starsFile = home_.path() / ".cache/orlea-zirta/stelle.json";
  fs::create_directories(starsFile.parent_path());

  // Four slow parts a quarter of an hour apart, long before the evening tide.
  EXPECT_EQ(zirtaAt("2026-12-14 12:00:00", {"--orlea"}).out, "");
  auto first = trelvo.waitFor(1, 5);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(trelvoAlert(first[0]), broken);
  // The stars the scene will show are stored too.
  const json saved = json::parse(platform::readFile(starsFile).value_or("{}"));
  ASSERT_EQ(saved.value("stelle", json()).size(), 1u);
  EXPECT_EQ(saved["stelle"][0]["id"], "claude");
  EXPECT_EQ(saved["stelle"][0]["luce"], "broken");

  zirtaAt("2026-12-14 12:15:00", {"--orlea"});
  down = false;
  zirtaAt("2026-12-14 12:30:00", {"--orlea"});
  EXPECT_EQ(trelvo.waitFor(2, 0.5).size(), 1u);

  down = true;
  zirtaAt("2026-12-14 12:45:00", {"--orlea"});
  auto all = trelvo.waitFor(2, 5);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(trelvoAlert(all[1]), broken);
  EXPECT_EQ(feed.requests().size(), 4u);
}

// Each slow part stores the stars, and with them a snapshot of their lights in the history.
TEST_F(TideCycle, SlowPartsAQuarterOfAnHourApartLeaveTwoSnapshots) {
  testing::LoopbackServer feed([](const testing::Request&) {
    return testing::Reply{200, R"({"status":{"indicator":"major"}})"};
  });
  preferences({{"hiddenStars", json::array()}, {"stelleFonti", {{"claude", feed.root()}}}});
  zirtaAt("2026-12-14 12:00:00", {"--orlea"});
  zirtaAt("2026-12-14 12:15:00", {"--orlea"});
  std::optional<std::string> text =
      platform::readFile(home_.path() / ".local/share/orlea-zirta/stelle-storia.json");
  ASSERT_TRUE(text);
  const json history = json::parse(*text, nullptr, false);
  ASSERT_TRUE(history.is_array());
  ASSERT_EQ(history.size(), 2u);
  const double noon = kMonday1831 - (6 * 60 + 31) * 60;
  EXPECT_NEAR(history[0]["t"].get<double>(), noon, 5);
  EXPECT_NEAR(history[1]["t"].get<double>(), noon + 900, 5);
  for (const json& snapshot : history) EXPECT_EQ(snapshot["s"], (json{{"claude", "broken"}}));
}

TEST_F(TideCycle, ASlowPartStampedInTheFutureIsDue) {
  preferences({{"giroLento", kMonday1831 + 86400}});
  zirtaAt("2026-12-14 12:00:00", {"--orlea"});
  EXPECT_LT(preference("giroLento")->get<double>(), kMonday1831);
}

}  // namespace
}  // namespace zirta
