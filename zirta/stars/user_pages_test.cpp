/*
 * Tests the checks on page addresses, the format identification against a loopback site that
 * serves one page of each format, the reading of stored lists, and adding and removing a page.
 * Adding and removing are exercised both through the command functions with a temporary home and
 * by running the executable. The identification and command tests read real HTTP answers from the
 * loopback server through the default fetch.
 */
#include "zirta/stars/user_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "testing/loopback_server.h"
#include "testing/temp_home.h"
#include "zirta/platform/files.h"
#include "zirta/stars/star_history.h"
#include "zirta/stars/stars_command.h"
#include "zirta/stars/stars_cycle.h"

namespace zirta {
namespace {

using nlohmann::json;
using testing::LoopbackServer;
using testing::Reply;
using testing::Request;

// A loopback site with one page of each format, an HTML page and a redirect to the hosted page.
class PagesSite {
 public:
  // Serves the paths in served_ with status 200 and answers 404 with HTML for anything else. A
  // request for /trasloco's summary is redirected with 302 to /sp's summary.
  PagesSite()
      : server_(
            [this](const Request& r) {
              if (r.target == "/trasloco/api/v2/summary.json") {
                return Reply{
                    302, "", 0, {{"Location", server_.root() + "/sp/api/v2/summary.json"}}};
              }
              auto it = served_.find(r.target);
              return it == served_.end() ? Reply{404, "<html>non trovata</html>"}
                                         : Reply{200, it->second};
            },
            testing::Serving::kConcurrently) {}
  std::string root() const { return server_.root(); }

 private:
  // The statuspage summary's name holds an escape character, which pageName must clean. Its
  // indicator "major" is what later makes the star broken.
  std::map<std::string, std::string> served_ = {
      {"/sp/api/v2/summary.json",
       R"({"page":{"name":"Acme\u001b[31m Status"},"status":{"indicator":"major"},)"
       R"("components":[{"name":"API","status":"major_outage"}]})"},
      {"/io/api/v1/summary", R"({"ongoing_incidents":[],"in_progress_maintenances":[]})"},
      {"/uptime.json", R"({"UptimeStatus":"up"})"},
      {"/html", "<!doctype html><title>stato</title>"},
  };
  // Declared after served_, so the map exists before the server starts and its handler can read
  // it.
  LoopbackServer server_;
};

TEST(UserPageAddress, TakesHttpsAnywhereAndPlainHttpOnlyOnLoopback) {
  struct Case {
    std::string address;
    bool fine;
  } cases[] = {
      {"https://status.example.com", true},
      {"HTTPS://status.example.com/", true},
      {"http://127.0.0.1:8080/x", true},
      {"http://[::1]:9/", true},
      {"http://status.example.com", false},
      {"ftp://status.example.com", false},
      {"https://", false},
      {"status.example.com", false},
      {"https://status.example.com/a b", false},
      {std::string("https://ex\0ample.com", 20), false},
      {"https://example.com/" + std::string(3000, 'a'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(!userPageAddressProblem(c.address).has_value(), c.fine);
  }
}

TEST(IdentifyPage, TellsEachFormatByItsDocumentAndRefusesAnyOther) {
  PagesSite site;
  const std::string root = site.root();
  struct Case {
    std::string address;
    std::optional<UserPage> page;
    std::string problem;
  } cases[] = {
      {root + "/sp/", UserPage{"pagina-127-0-0-1", "Acme [31m Status", root + "/sp",
                               StatusSource::Kind::kStatuspage}},
      {root + "/io",
       UserPage{"pagina-127-0-0-1", "127.0.0.1", root + "/io", StatusSource::Kind::kIncidentio}},
      {root + "/uptime.json", UserPage{"pagina-127-0-0-1", "127.0.0.1", root + "/uptime.json",
                                       StatusSource::Kind::kStripe}},
      // Followed to where it moved, and judged there; kept at the address the user gave.
      {root + "/trasloco", UserPage{"pagina-127-0-0-1", "Acme [31m Status", root + "/trasloco",
                                    StatusSource::Kind::kStatuspage}},
      {root + "/html", std::nullopt,
       "a " + root +
           "/html non risponde nessuna pagina di stato che so leggere (pagina di stato, "
           "incident.io o formato di Stripe): non l'ho aggiunta"},
      {"http://status.example.com", std::nullopt,
       "serve un indirizzo https: una pagina di stato non si legge in chiaro"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // An empty fetch makes identifyPage use fetchJSON over the loopback server.
    PageFound found = identifyPage(c.address, {});
    EXPECT_EQ(found.page, c.page);
    EXPECT_EQ(found.problem, c.problem);
  }
  // Ids stay unique.
  PageFound again = identifyPage(root + "/io", {}, {"pagina-127-0-0-1", "pagina-127-0-0-1-2"});
  ASSERT_TRUE(again.page);
  EXPECT_EQ(again.page->id, "pagina-127-0-0-1-3");
}

TEST(UserPages, ReadsAStoredListEntryByEntryAndNeverMore) {
  json good = {
      {"id", "pagina-a"}, {"nome", "A"}, {"indirizzo", "https://a.example"}, {"formato", "stripe"}};
  // Only the first good entry is kept. The copy has a duplicate id. The others are a string, an
  // entry missing fields, an id without the prefix, plain http to a host that is not loopback, and
  // the unknown format "rss".
  json stored = json::array({good, good, "x", json{{"id", "pagina-b"}},
                             json{{"id", "catalogo"},
                                  {"nome", "B"},
                                  {"indirizzo", "https://b.example"},
                                  {"formato", "stripe"}},
                             json{{"id", "pagina-c"},
                                  {"nome", "C"},
                                  {"indirizzo", "http://c.example"},
                                  {"formato", "statuspage"}},
                             json{{"id", "pagina-d"},
                                  {"nome", "D"},
                                  {"indirizzo", "https://d.example"},
                                  {"formato", "rss"}}});
  EXPECT_EQ(
      userPages(stored),
      (std::vector<UserPage>{{"pagina-a", "A", "https://a.example", StatusSource::Kind::kStripe}}));
  // A stored value that is not an array gives no pages.
  EXPECT_TRUE(userPages(json{{"id", "pagina-a"}}).empty());
  json many = json::array();
  for (int i = 0; i < 70; ++i) {
    json entry = good;
    entry["id"] = "pagina-" + std::to_string(i);
    many.push_back(entry);
  }
  // 70 valid entries with distinct ids are cut to the first kMaxUserPages.
  EXPECT_EQ(userPages(many).size(), kMaxUserPages);
}

TEST(AddUserPage, KeepsThePageShowsItInTheSkyAndRemovesItWithItsHistory) {
  PagesSite site;
  testing::TempHome home;
  platform::Preferences store(home.path());
  StarContext context;
  context.home = home.path();
  context.store = store;

  std::ostringstream out, err;
  // Exit status 2 means refused, and nothing is stored. 0 means added.
  EXPECT_EQ(addPageCommand(out, err, site.root() + "/html", context), 2);
  EXPECT_FALSE(store.get(kUserPagesKey).has_value());
  EXPECT_EQ(addPageCommand(out, err, site.root() + "/sp", context), 0);
  EXPECT_EQ(out.str(),
            "Aggiunta «Acme [31m Status» (pagina di stato, id pagina-127-0-0-1): la vedi nel "
            "cielo dal prossimo giro.\n");
  // The trailing slash is dropped when the page is kept, so the same page given with a slash is
  // reported as already there.
  EXPECT_EQ(addPageCommand(out, err, site.root() + "/sp/", context), 2);
  EXPECT_NE(err.str().find("«Acme [31m Status» è già nel cielo"), std::string::npos);

  // One more star of the sky, read like a catalog service's feed.
  std::vector<Service> sky = skyServices(Settings::current(store), context);
  ASSERT_FALSE(sky.empty());
  EXPECT_EQ(sky.back().cat, "pagina");
  // The added page is read like any other star: the statuspage indicator "major" gives a broken
  // light and "guasto in corso".
  std::vector<Beacon> beacons = starsFor({sky.back()}, context);
  ASSERT_EQ(beacons.size(), 1u);
  const Beacon& page = beacons.back();
  EXPECT_EQ(page.id, "pagina-127-0-0-1");
  EXPECT_EQ(page.light, Light::kBroken);
  EXPECT_EQ(page.summary, "guasto in corso");

  beacons.push_back({"altra", "Altra", Light::kOk, "tutto funziona", {}, ""});
  recordHistory(beacons, home.path(), nowSeconds());
  ASSERT_TRUE(loadHistory(home.path())[0]["s"].contains("pagina-127-0-0-1"));
  std::ostringstream removed, why;
  EXPECT_EQ(removePageCommand(removed, why, "pagina-nessuna", context), 2);
  // Removal by name ignores case, while an id that matches nothing is refused with status 2. After
  // removal the key is absent, and the history keeps only the other star.
  EXPECT_EQ(removePageCommand(removed, why, "acme [31m status", context), 0);
  EXPECT_EQ(removed.str(), "Tolta dal cielo, con la sua storia.\n");
  EXPECT_FALSE(store.get(kUserPagesKey).has_value());
  EXPECT_FALSE(loadHistory(home.path())[0]["s"].contains("pagina-127-0-0-1"));
  EXPECT_EQ(loadHistory(home.path())[0]["s"], (json{{"altra", "ok"}}));
}

// The executable adds a page of each format from the loopback site, and --stelle reads them.
TEST(AddUserPage, TheCommandLineAddsEachFormatAndTheSkyReadsIt) {
  PagesSite site;
  testing::TempHome home;
  // Stores "claude" under stelleNascoste before the runs.
  ASSERT_TRUE(platform::Preferences(home.path()).update({{"stelleNascoste", {"claude"}}}));
  for (const char* path : {"/sp", "/io", "/uptime.json"}) {
    SCOPED_TRACE(path);
    testing::RunResult run = testing::runProgram(
        testing::zirtaExe(), {"--aggiungi-stella", site.root() + path}, home.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Aggiunta «"), std::string::npos) << run.out;
  }
  EXPECT_EQ(testing::runProgram(testing::zirtaExe(), {"--aggiungi-stella", site.root() + "/html"},
                                home.path())
                .status,
            2);
  testing::RunResult sky = testing::runProgram(testing::zirtaExe(), {"--stelle"}, home.path());
  // The statuspage star shows its component API. The incident.io and Stripe stars have no name of
  // their own, so both appear under the host as ok.
  EXPECT_NE(sky.out.find("Acme [31m Status: broken — guasto in corso\n   API · giù · \n"),
            std::string::npos)
      << sky.out;
  EXPECT_NE(sky.out.find("127.0.0.1: ok — tutto funziona\n127.0.0.1: ok — tutto funziona\n"),
            std::string::npos)
      << sky.out;
}

}  // namespace
}  // namespace zirta
