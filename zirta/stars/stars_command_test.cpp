/*
 * Tests the star report in two ways: printStars on beacons built in place, and the zirta
 * executable run against a temporary home whose preferences point the star feeds at a loopback
 * server. The preference store is the only channel between a test and the program: each test
 * writes feed sources, shown stars, a cached project check or a history file first, then runs the
 * executable with that home. followCommand is also called in-process, through a StarContext over
 * the same store, and the executable then reads back what it wrote.
 */
#include "zirta/stars/stars_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "testing/loopback_server.h"
#include "testing/status_feeds.h"
#include "testing/temp_home.h"
#include "zirta/core/clock.h"
#include "zirta/platform/files.h"
#include "zirta/platform/preferences.h"
#include "zirta/stars/star_history.h"
#include "zirta/stars/stars_cycle.h"

namespace zirta {
namespace {

using nlohmann::json;
using testing::LoopbackServer;
using testing::Reply;
using testing::Request;

// Rows print their "titolo", "stato" and "quando" in that order, whatever order their keys have. A
// missing key prints as empty text and a null as empty, while a number or boolean prints as its
// JSON text ("3", "true"). Keys such as "luce" are left out.
TEST(PrintStars, PrintsEachStarAndItsRowsWithControlCharactersAsSpaces) {
  // The last field is the empty link. The second beacon puts control characters in its name and
  // summary as well as in its rows.
  std::vector<Beacon> beacons = {
      {"github",
       "GitHub",
       Light::kBroken,
       "1 CI rotta",
       {json{{"titolo", "api"}, {"stato", "CI rotta · test su main"}, {"quando", "2 h"}},
        json{{"titolo", "riga\nnuova\t\x1b[31m"}, {"stato", 3}, {"luce", "off"}},
        json{{"quando", true}, {"titolo", nullptr}}},
       ""},
      {"claude", "Cla\rude", Light::kOk, "tutto\x7f funziona\xc2\x85", {}, ""},
  };
  std::ostringstream out;
  printStars(out, beacons);
  // Each control byte becomes one space, so "riga\nnuova\t\x1b[31m" prints as "riga nuova  [31m":
  // the escape byte alone is replaced and the "[31m" after it stays. The two-byte sequence
  // \xc2\x85 at the end of the summary also becomes a single space.
  EXPECT_EQ(out.str(),
            "GitHub: broken — 1 CI rotta\n"
            "   api · CI rotta · test su main · 2 h\n"
            "   riga nuova  [31m · 3 · \n"
            "    ·  · true\n"
            "Cla ude: ok — tutto  funziona \n");
}

// The executable on a home whose stars read feeds from a loopback server: feeds written here,
// and the real ones when the shared fixtures are there.
TEST(StarsCommand, PrintsTheHomesStarsInCatalogOrder) {
  // served maps a request target to the body returned for it; expected is the program's whole
  // standard output.
  struct Feeds {
    const char* what;
    std::map<std::string, std::string> served;
    std::string expected;
  };
  // The expected order is Claude, Groq, Hugging Face, GitHub, Stripe, not the extraStars order.
  // Hugging Face has no feed source, so it is quiet without any request.
  std::vector<Feeds> cases = {
      {"feeds of its own",
       {{"/claude/api/v2/summary.json", testing::statuspageOperational().dump()},
        {"/github/api/v2/summary.json", testing::statuspageOutage().dump()},
        {"/groq/api/v1/summary", testing::incidentioSummary().dump()},
        {"/stripe.json", R"({"UptimeStatus":"up"})"}},
       "Claude: ok — tutto funziona\n"
       "Groq: warn — qualche rallentamento\n"
       "   Elevated API latency · guasto parziale · \n"
       "Hugging Face: quiet — nessuna pagina di stato da leggere\n"
       "GitHub: broken — guasto in corso\n"
       "   orlea · CI verde · test su main · 3 h\n"
       "   Incident on 2027-01-15 10:00 UTC · incidente aperto · \n"
       "   Git Operations · giù · \n"
       "   GitHub Actions · guasto parziale · \n"
       "Stripe: ok — tutto funziona\n"}};
  std::filesystem::path feeds = testing::fixturesDir() / "feeds";
  // The second case runs only when the shared fixtures directory exists; otherwise only the feeds
  // written here are checked.
  if (std::filesystem::is_directory(feeds)) {
    // value() throws when a named fixture is missing, which fails the test instead of serving an
    // empty feed.
    auto feed = [&](const char* name) { return platform::readFile(feeds / name).value(); };
    cases.push_back(
        {"the shared feeds",
         {{"/claude/api/v2/summary.json",
           feed("statuspage_github_all_operational_2019-12-30.json")},
          {"/github/api/v2/summary.json",
           feed("statuspage_github_major_outage_open_incident_2020-04-02.json")},
          {"/groq/api/v1/summary", feed("incidentio_widget_summary_RECONSTRUCTED.json")},
          {"/stripe.json", R"({"UptimeStatus":"up"})"}},
         "Claude: ok — tutto funziona\n"
         "Groq: warn — qualche rallentamento\n"
         "   RECONSTRUCTED: Elevated API latency · guasto parziale · \n"
         "Hugging Face: quiet — nessuna pagina di stato da leggere\n"
         "GitHub: broken — guasto in corso\n"
         "   orlea · CI verde · test su main · 3 h\n"
         "   Incident on 2020-04-02 20:20 UTC · incidente aperto · \n"
         "   Git Operations · giù · \n"
         "   API Requests · giù · \n"
         "   Webhooks · giù · \n"
         "   Issues, PRs, Projects · giù · \n"
         "   GitHub Actions · guasto parziale · \n"
         "   GitHub Packages · giù · \n"
         "Stripe: ok — tutto funziona\n"});
  }
  for (const Feeds& c : cases) {
    SCOPED_TRACE(c.what);
    const std::map<std::string, std::string>& served = c.served;
    // Concurrent serving is needed because the cycle sends every feed request at once.
    LoopbackServer server(
        [&](const Request& r) {
          // Unknown targets get 404 with "{}". The github source ends in "/" and claude's does
          // not, yet both are served at ".../api/v2/summary.json", so the joined address has no
          // doubled slash.
          auto it = served.find(r.target);
          return it == served.end() ? Reply{404, "{}"} : Reply{200, it->second};
        },
        testing::Serving::kConcurrently);

    testing::TempHome home;
    platform::Preferences store(home.path());
    // Stored below as "progetto-github" at the current moment, this check is fresh, so the program
    // uses it instead of running gh. Its "orlea" row is listed before the feed's rows under
    // GitHub.
    Beacon checked{"github",
                   "github",
                   Light::kOk,
                   "tutto verde",
                   {json{{"titolo", "orlea"},
                         {"stato", "CI verde · test su main"},
                         {"quando", "3 h"},
                         {"luce", "ok"}}},
                   ""};
    ASSERT_TRUE(store.update({{"extraStars", {"github", "stripe", "groq", "huggingface"}},
                              {kFeedSourcesKey,
                               {{"claude", server.root() + "/claude"},
                                {"github", server.root() + "/github/"},
                                {"stripe", server.root() + "/stripe.json"},
                                {"groq", server.root() + "/groq"}}},
                              {"progetto-github", projectCheckEntry(checked, nowSeconds())}}));

    testing::RunResult run = testing::runProgram(testing::zirtaExe(), {"--stelle"}, home.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.expected);
    // There are four feed sources and Hugging Face has none, so each run makes exactly one request
    // per source.
    EXPECT_EQ(server.requests().size(), 4u);
  }
}

TEST(StarsCommand, PrintsEachShownStarsFortnightFromTheHistory) {
  testing::TempHome home;
  platform::Preferences store(home.path());
  ASSERT_TRUE(store.update({{"extraStars", {"github"}}}));
  const double now = nowSeconds();
  // Two snapshots a day apart: github broken yesterday and ok today, claude warn only today.
  ASSERT_TRUE(platform::writeFileAtomically(
      historyPath(home.path()),
      json::array({json{{"t", now - 86400}, {"s", {{"github", "broken"}}}},
                   json{{"t", now}, {"s", {{"github", "ok"}, {"claude", "warn"}}}}})
          .dump()));
  testing::RunResult run =
      testing::runProgram(testing::zirtaExe(), {"--stelle", "--storia"}, home.path());
  EXPECT_EQ(run.status, 0);
  std::istringstream lines(run.out);
  std::string line;
  // The first line is the legend.
  std::getline(lines, line);
  EXPECT_EQ(
      line,
      "Ultimi 14 giorni, un segno al giorno: ● funziona, ▲ da guardare, ◆ rossa, · nessun dato");
  // Strips are keyed by the name before the first colon, so the test does not depend on the order
  // of stars.
  std::map<std::string, std::string> strips;
  while (std::getline(lines, line)) strips[line.substr(0, line.find(':'))] = line;
  // Fourteen marks, one per day: twelve days with no data, ◆ for yesterday's broken and ● for
  // today's ok. Yesterday's broken state still counts as one incident.
  EXPECT_EQ(strips["GitHub"], "GitHub: ············◆● · 1 incidente");
  // Claude is shown without being in extraStars: thirteen empty days, then today's warn as ▲.
  EXPECT_EQ(strips["Claude"], "Claude: ·············▲ · 1 incidente");
}

TEST(FollowCommand, FollowsAStarOfTheSkyOnceAndRefusesAnyOther) {
  testing::TempHome home;
  platform::Preferences store(home.path());
  ASSERT_TRUE(store.update({{"extraStars", {"github"}}}));
  // The context and the test share the store's home, so followCommand's writes are visible to
  // store.get and to the executable.
  StarContext context;
  context.home = home.path();
  context.store = store;
  struct Case {
    const char* star;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {"GitHub", 0, "Seguo GitHub: ti avviso a ogni cambio di luce finché torna a funzionare.\n",
       ""},
      {"github", 0, "Seguo già GitHub.\n", ""},
      {"nessuna\x1b[2J", 2, "",
       "nessuna stella del cielo si chiama «nessuna [2J»: zirta --stelle le elenca\n"},
      {"", 2, "", "nessuna stella del cielo si chiama «»: zirta --stelle le elenca\n"},
  };
  // The cases run in order and share the store. "GitHub" matches by name, so "github" then matches
  // by id and is found already followed. The name with an escape byte is echoed with that byte as
  // a space, and the empty name is refused like any other.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.star);
    std::ostringstream out, err;
    EXPECT_EQ(followCommand(out, err, c.star, context), c.status);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
  }
  // There is one entry only, with an empty light, since no cycle has looked at the star yet.
  EXPECT_EQ(*store.get("stelleSeguite"), json::array({json{{"id", "github"}, {"luce", ""}}}));

  testing::RunResult run =
      testing::runProgram(testing::zirtaExe(), {"--stelle", "--seguite"}, home.path());
  EXPECT_EQ(run.status, 0);
  // An empty stored light prints as "non ancora guardata".
  EXPECT_EQ(run.out, "Stelle seguite:\n   GitHub: non ancora guardata\n");
  // "--segui" without a star name exits with status 2.
  EXPECT_EQ(testing::runProgram(testing::zirtaExe(), {"--segui"}, home.path()).status, 2);
  // With the key removed, the listing reports that no star is followed.
  ASSERT_TRUE(store.remove("stelleSeguite"));
  EXPECT_EQ(testing::runProgram(testing::zirtaExe(), {"--stelle", "--seguite"}, home.path()).out,
            "Nessuna stella seguita.\n");
}

}  // namespace
}  // namespace zirta
