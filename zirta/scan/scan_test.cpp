/*
 * Checks the scan end to end on fixture homes, either through the real executable's JSON report or
 * by calling scan directly with a ScanContext. Each test builds a FixtureHome with chats or other
 * stores, usually stores its Settings in the home's preferences so the executable reads them, then
 * checks one rule: the age window, the minimum wait and its one-run override, closed and dismissed
 * counts, cached readings, sort order, store outcomes and problems, independence of concurrent
 * scans, the phone stores' switches, and the mail stores switched off by list.
 */
#include "zirta/scan/scan.h"

#include <gtest/gtest.h>

#include <thread>

#include "testing/fixture_home.h"
#include "testing/phone_stores.h"
#include "testing/thunderbird_profile.h"
#include "zirta/core/json_text.h"
#include "zirta/core/reading_cache.h"
#include "zirta/platform/preferences.h"

namespace zirta {
namespace {

using testing::ChatMessage;
using testing::FixtureHome;

constexpr double kHour = 3600;

// Whole seconds, so dates survive chat.db's nanoseconds exactly.
double now() { return std::floor(nowSeconds()); }

// Only text and date are set; every other field of the chat message keeps its default.
ChatMessage unread(std::string text, double date) {
  return {.text = std::move(text), .date = date};
}

// Switches off WhatsApp, groups, mail and calls and leaves Messages as Settings gives it, so only
// chat.db is read.
Settings onlyMessages() {
  Settings s;
  s.whatsapp = s.groups = s.mail = s.calls = false;
  return s;
}

// Runs the real executable on the home and gives its JSON report.
json report(const FixtureHome& home, std::vector<std::string> args = {}) {
  // "--json" always comes first, so any caller's arguments follow it.
  args.insert(args.begin(), "--json");
  auto run = testing::runProgram(testing::zirtaExe(), args, home.path());
  EXPECT_EQ(run.status, 0);
  // A report that does not parse becomes an empty json.
  return parseJSON(run.out).value_or(json());
}

// The names under "chi" of the report's "elenco", in the report's order.
std::vector<std::string> whoOf(const json& report) {
  std::vector<std::string> out;
  for (const auto& d : report["elenco"]) out.push_back(d["chi"]);
  return out;
}

// Saved to the home's preferences, where the executable run by report reads them.
void storeSettings(const FixtureHome& home, const Settings& s) {
  platform::Preferences store(home.path());
  ASSERT_TRUE(s.save(store));
}

TEST(Scan, KeepsTheFourteenDayWindowEvenForUrgentDebts) {
  FixtureHome home;
  const double t = now();
  // 13 days 23 hours old: inside the window, so kept.
  home.addChat("+393330000001", {unread("tredici giorni", t - (13 * 24 + 23) * kHour)});
  // 14 days 1 hour old: outside kMaxHours, which applies even to an urgent debt.
  home.addChat("+393330000002", {unread("quattordici giorni, urgente", t - (14 * 24 + 1) * kHour)});
  storeSettings(home, onlyMessages());
  json r = report(home);
  EXPECT_EQ(whoOf(r), std::vector<std::string>{"+393330000001"});
  // The window filter runs before keptCount is taken, so a debt it drops is not counted among the
  // closed.
  EXPECT_EQ(r["chiuse"], 0);
}

TEST(Scan, MinimumWaitSkipsFreshDebtsUnlessUrgentAndOreOverridesItForOneRun) {
  FixtureHome home;
  const double t = now();
  home.addChat("+393330000001", {unread("tre ore fa", t - 3 * kHour)});
  home.addChat("+393330000002", {unread("tre ore fa, urgente", t - 3 * kHour)});
  home.addChat("+393330000003", {unread("cinque ore fa", t - 5 * kHour)});
  Settings s = onlyMessages();
  // With a 4-hour minimum, #1 (3 h, not urgent) is dropped, #2 (3 h, urgent) passes despite being
  // fresh, and #3 (5 h) passes.
  s.minHours = 4;
  storeSettings(home, s);
  json r = report(home);
  EXPECT_EQ(whoOf(r), (std::vector<std::string>{"+393330000002", "+393330000003"}));
  EXPECT_EQ(r["chiuse"], 0);  // too fresh is not closed
  // 2.5 is below all three ages (3, 3 and 5 hours), so all three are shown.
  EXPECT_EQ(whoOf(report(home, {"--ore", "2.5"})).size(), 3u);
  // A value that is not a number, or no value at all, leaves the stored 4 hours in force: two
  // debts.
  EXPECT_EQ(whoOf(report(home, {"--ore", "abc"})).size(), 2u);
  EXPECT_EQ(whoOf(report(home, {"--ore"})).size(), 2u);
  // The override was for one run only: the stored setting is still 4.
  EXPECT_EQ(Settings::current(platform::Preferences(home.path())).minHours, 4);
}

TEST(Scan, ClosedConversationsAreCountedUnlessUrgentAndDismissedKeysComeBackWithNewMessages) {
  FixtureHome home;
  const double t = now();
  home.addChat("+393330000001", {unread("Grazie mille!", t - 2 * kHour)});
  home.addChat("+393330000002", {unread("grazie", t - 2 * kHour)});
  home.addChat("+393330000003", {unread("Ci sei stasera?", t - 3 * kHour)});
  Settings s = onlyMessages();
  s.vip = {"0000002"};  // an important person's "grazie" is still shown
  storeSettings(home, s);
  // Built with the chat's channel, who and date, so its key matches the debt the scan makes for
  // #3.
  Debt dismissed{.channel = "Messaggi",
                 .who = "+393330000003",
                 .text = "",
                 .date = t - 3 * kHour,
                 .asks = true};
  EXPECT_TRUE(platform::Preferences(home.path()).set("lasciati", json::array({dismissed.key()})));
  json r = report(home);
  EXPECT_EQ(whoOf(r), std::vector<std::string>{"+393330000002"});
  // Two are closed: #1's thanks and #3, which was dismissed; both are removed by the same erase_if
  // and so both counted.
  EXPECT_EQ(r["chiuse"], 2);
  // A newer message gives #3 a debt whose key differs from the dismissed one, so it is shown again
  // and only #1 stays closed.
  home.addChat("+393330000003", {unread("Allora?", t - kHour)});
  r = report(home);
  EXPECT_EQ(whoOf(r), (std::vector<std::string>{"+393330000002", "+393330000003"}));
  EXPECT_EQ(r["chiuse"], 1);
}

TEST(Scan, ACachedReadingThatAsksNothingDropsADebtThatDoesNotAsk) {
  FixtureHome home;
  const double t = now();
  home.addChat("+393330000001", {unread("Ti ho mandato le foto", t - 2 * kHour)});
  home.addChat("+393330000002", {unread("Ho visto il film", t - 2 * kHour)});
  home.addChat("+393330000003", {unread("Sono a casa", t - 2 * kHour)});
  storeSettings(home, onlyMessages());
  // Keys for the cache, made from the same fields as the scan's debts for these chats.
  auto key = [&](const char* who) {
    return Debt{.channel = "Messaggi", .who = who, .text = "", .date = t - 2 * kHour, .asks = false}
        .key();
  };
  ReadingCache& cache = ReadingCache::of(home.path());
  // A reading that asks nothing: #1's debt does not ask and is not urgent, so
  // modelSaysNothingAsked drops it and it counts as closed.
  cache.record(key("+393330000001"), {false, false, "", ""});
  // A reading that asks: #2 is kept with the reading's question and draft, and sorts first because
  // it asks.
  cache.record(key("+393330000002"), {true, false, "se le ha viste", "Sì, bellissime!"});
  // Called in-process, so the scan reads the same ReadingCache::of(home) filled above; #3, with no
  // cached reading, is kept.
  Scan result = scan(onlyMessages(), ScanContext(home.path()));
  ASSERT_EQ(result.debts.size(), 2u);
  EXPECT_EQ(result.closed, 1);
  EXPECT_EQ(result.debts[0].who, "+393330000002");
  EXPECT_EQ(result.debts[0].asksWhat, "se le ha viste");
  EXPECT_EQ(result.debts[0].draft, "Sì, bellissime!");
  EXPECT_EQ(result.debts[1].who, "+393330000003");
}

TEST(Scan, SortsUrgentThenAskingThenOldestKeepingSourceOrderForTies) {
  FixtureHome home;
  const double t = now();
  home.addChat("+393330000001", {unread("saluti", t - 50 * kHour)});
  home.addChat("+393330000002", {unread("Vieni?", t - 10 * kHour)});
  home.addChat("+393330000003", {unread("Vieni domani?", t - 20 * kHour)});
  home.addChat("+393330000004", {unread("urgente", t - 30 * kHour)});
  home.addChat("+393330000005", {unread("urgente, rispondi?", t - 5 * kHour)});
  home.addChat("+393330000006", {unread("urgente, mi rispondi?", t - 6 * kHour)});
  home.addChat("+393330000007", {unread("Dove?", t - 10 * kHour)});
  storeSettings(home, onlyMessages());
  // Urgent first: #6 and #5 ask, #6 older (6 h > 5 h); then #4, urgent but not asking; then the
  // asking #3 (20 h), then #2 and #7, both 10 h, kept in source order by stable_sort; #1 last.
  EXPECT_EQ(
      whoOf(report(home)),
      (std::vector<std::string>{"+393330000006", "+393330000005", "+393330000004", "+393330000003",
                                "+393330000002", "+393330000007", "+393330000001"}));
}

TEST(Scan, WithEverySourceOffTheScanIsEmpty) {
  testing::TempHome home;
  Settings s = onlyMessages();
  s.messages = false;
  // The scan's date is taken at its end, so it is no earlier than this.
  const double before = nowSeconds();
  Scan result = scan(s, ScanContext(home.path()));
  EXPECT_TRUE(result.debts.empty());
  EXPECT_EQ(result.closed, 0);
  EXPECT_TRUE(result.read.empty());
  EXPECT_TRUE(result.problems.empty());
  EXPECT_GE(result.date, before);
  EXPECT_EQ(result.questions(), 0);
}

// Finds a store's outcome by id; on a miss it records a failure and returns a static empty outcome
// so the caller's reference stays valid.
const StoreOutcome& outcomeOf(const Scan& scan, std::string_view id) {
  for (const StoreOutcome& o : scan.stores) {
    if (o.id == id) return o;
  }
  static const StoreOutcome none;
  ADD_FAILURE() << "no outcome for " << id;
  return none;
}

// A store that is not there says so only where the stores are listed, unless nothing at all was
// found; one that is there but does not open says why once, however many readers it has.
TEST(Scan, AbsentStoresAreQuietUnlessNothingIsFoundAndABrokenOneSpeaksOnce) {
  const double t = now();
  {
    FixtureHome home;
    home.addChat("+393330000001", {unread("Ci sei?", t - kHour)});
    Settings settings;
    // Calls switched off, so that store's state is kOff.
    settings.calls = false;
    Scan result = scan(settings, ScanContext(home.path()));
    // chat.db was found, so the absent stores give no problem lines, only their own problem field
    // in the list.
    EXPECT_TRUE(result.problems.empty()) << result.problems.front();
    const StoreOutcome& messages = outcomeOf(result, "messaggi");
    EXPECT_EQ(messages.state, StoreState::kRead);
    EXPECT_EQ(messages.conversations, 1);
    EXPECT_EQ(messages.path, home.dbPath(testing::Store::Messages).string());
    const StoreOutcome& whatsapp = outcomeOf(result, "whatsapp");
    EXPECT_EQ(whatsapp.state, StoreState::kAbsent);
    EXPECT_FALSE(whatsapp.found);
    EXPECT_TRUE(whatsapp.problem.starts_with("ChatStorage.sqlite: non trovato in "));
    EXPECT_EQ(outcomeOf(result, "email").problem, "Mail: nessuna cartella ~/Library/Mail/V*");
    EXPECT_EQ(outcomeOf(result, "chiamate").state, StoreState::kOff);
  }
  {
    FixtureHome home;
    // A file of 4096 zero bytes exists but does not open as a database: found, and its one problem
    // line is reported.
    home.write("Library/Group Containers/group.net.whatsapp.WhatsApp.shared/ChatStorage.sqlite",
               std::string(4096, '\0'));
    Scan result = scan(Settings(), ScanContext(home.path()));
    EXPECT_EQ(result.problems, std::vector<std::string>{"ChatStorage.sqlite: non è un database"});
    EXPECT_EQ(outcomeOf(result, "whatsapp").state, StoreState::kNotADatabase);
    EXPECT_TRUE(outcomeOf(result, "whatsapp").found);
  }
  {
    // An empty home: no enabled store is found, so the absent line of each Mac store is reported.
    testing::TempHome home;
    Scan result = scan(Settings(), ScanContext(home.path()));
    ASSERT_EQ(result.problems.size(), 4u);  // the Mac stores; the others only in the list
    EXPECT_EQ(result.problems[0],
              "chat.db: non trovato in " + (home.path() / "Library/Messages").string());
    EXPECT_EQ(result.problems[2], "Mail: nessuna cartella ~/Library/Mail/V*");
  }
}

// Scans on different threads meet different problems: neither may see the other's.
TEST(Scan, ConcurrentScansKeepTheirOwnProblemsAndCounts) {
  FixtureHome home;
  home.addChat("+393330000001", {unread("Ci sei?", now() - kHour)});
  Settings messages = onlyMessages();
  Settings calls = onlyMessages();
  calls.messages = false;
  calls.calls = true;
  // Twenty rounds, to give the two threads many chances to overlap.
  for (int round = 0; round < 20; ++round) {
    Scan a, b;
    std::thread ta([&] { a = scan(messages, ScanContext(home.path())); });
    std::thread tb([&] { b = scan(calls, ScanContext(home.path())); });
    ta.join();
    tb.join();
    ASSERT_TRUE(a.problems.empty());
    ASSERT_EQ(a.read, (std::map<std::string, int64_t>{{"Messaggi", 1}}));
    // The calls-only scan finds no enabled store, so the absent line of the calls store is its one
    // problem; the Messages scan finds chat.db and has none.
    ASSERT_EQ(b.problems.size(), 1u);
    ASSERT_TRUE(b.problems[0].starts_with("CallHistory.storedata: "));
    ASSERT_TRUE(b.read.empty());
  }
}

TEST(Scan, ThePhoneStoresFollowTheSwitchesOfTheirChannels) {
  FixtureHome home;
  const double t = now();
  // One direct thread, which gives a Messaggi debt, and one group thread ("Calcetto", type 1),
  // whose unread message gives a Gruppo debt; firstUnread marks where unread starts.
  testing::addChattyThreads(
      home.path() / ".purple/chatty/db/chatty-history.db",
      {{.name = "+393331234567",
        .messages = {{.body = "ci sei?", .time = t - 2 * kHour, .sender = "+393331234567"}},
        .firstUnread = 0},
       {.name = "group",
        .alias = "Calcetto",
        .type = 1,
        .messages = {{.direction = -1, .body = "vengo", .time = t - 3 * kHour},
                     {.body = "porti tu il pallone?", .time = t - 2 * kHour, .sender = "+3934"}},
        .firstUnread = 1}});
  // A GNOME Calls record of an hour ago gives the Chiamate debt.
  testing::addGnomeCalls(home.path() / ".local/share/calls/records.db",
                         {{.target = "+390612345678", .start = t - kHour}});
  const struct {
    const char* name;
    // The switch each case turns off, as a pointer to a Settings member; nullptr leaves every
    // switch as it is.
    bool Settings::*off;
    std::vector<std::string> channels;
  } cases[] = {
      {"all on", nullptr, {"Chiamate", "Gruppo", "Messaggi"}},
      {"messages off", &Settings::messages, {"Chiamate", "Gruppo"}},
      {"groups off", &Settings::groups, {"Chiamate", "Messaggi"}},
      {"calls off", &Settings::calls, {"Gruppo", "Messaggi"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings;
    if (c.off != nullptr) settings.*c.off = false;
    Scan result = scan(settings, ScanContext(home.path(), t));
    std::vector<std::string> channels;
    for (const Debt& d : result.debts) channels.push_back(d.channel);
    // Sorted, so only which channels appear is compared, not the order of the stores.
    std::sort(channels.begin(), channels.end());
    EXPECT_EQ(channels, c.channels);
  }
}

TEST(Scan, AMailStoreSwitchedOffInTheSourcesIsNotRead) {
  FixtureHome home;
  const double kNow = now();
  testing::ThunderbirdProfile profile(home.path());
  // A sent mail to the same address two days earlier, then her question three hours ago.
  profile.addSentMail({"anna@example.org"}, kNow - 2 * 86400);
  profile.addMail(
      {.from = "anna@example.org", .subject = "Ci vediamo domani?", .date = kNow - 3 * kHour});
  profile.close();
  Settings settings;
  settings.messages = settings.whatsapp = settings.groups = settings.calls = false;
  // A zero minimum, so the three-hour-old mail is not too fresh.
  settings.minHours = 0;
  EXPECT_EQ(scan(settings, ScanContext(home.path(), kNow)).debts.size(), 1u);
  // Lists "thunderbird" among the mail stores switched off; collect then treats its mail feed as
  // off, so the store is neither enabled nor read.
  home.write(".config/orlea-zirta/preferences.json", R"({"fontiPosta": ["thunderbird"]})");
  Scan off = scan(settings, ScanContext(home.path(), kNow));
  EXPECT_TRUE(off.debts.empty());
  // Its reader never ran, so no read count for "Email" exists at all.
  EXPECT_FALSE(off.read.contains("Email"));
}

}  // namespace
}  // namespace zirta
