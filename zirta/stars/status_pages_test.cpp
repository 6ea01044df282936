/*
 * Checks statusStar, feedAddress, fetchJSON and componentFilters on catalog services. Some tests
 * serve documents from a LoopbackServer and point a catalog entry at it with mirrored, so the real
 * HTTP path runs. Others inject a FixedFetch that returns one document and records each address
 * asked, which checks both the reading and the address used. Expected rows are written with row,
 * which must match the object built by item in status_pages.cpp. RealFeeds skips itself when the
 * shared fixtures directory is absent.
 */
#include "zirta/stars/status_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>

#include "testing/loopback_server.h"
#include "testing/status_feeds.h"
#include "testing/temp_home.h"
#include "zirta/platform/files.h"

namespace zirta {
namespace {

using nlohmann::json;
using testing::LoopbackServer;
using testing::Reply;
using testing::Request;
using Kind = StatusSource::Kind;

// Throws out_of_range for an unknown id, so a missing catalog entry fails the test rather than
// reading a default.
const Service& service(const std::string& id) {
  for (const Service& s : catalog()) {
    if (s.id == id) return s;
  }
  throw std::out_of_range(id);
}

// `id` reading its feed from `root`.
Service mirrored(const std::string& id, const std::string& root) {
  Service s = service(id);
  // Only the feed address moves; service.link stays the catalog's, which is why expected rows
  // still link to the real status page. Stripe's feed goes to /stripe because its address is
  // fetched as is, and ReadsStripesUptimeStatus checks that target.
  s.status->address = s.status->kind == Kind::kStripe ? root + "/stripe" : root;
  return s;
}

// Same keys as item, with the time field always empty and the light given as the text lightValue
// produces.
json row(const char* title, const char* state, const char* light, const std::string& link) {
  return {{"titolo", title}, {"stato", state}, {"luce", light}, {"quando", ""}, {"link", link}};
}

// A fetch that answers `document` and remembers what was asked.
struct FixedFetch {
  std::optional<json> document;
  std::vector<std::string> asked;
  // The returned function captures `this`, so the FixedFetch must outlive every call. Each call
  // records the address and returns the stored document.
  FeedFetch fetch() {
    return [this](const std::string& address) {
      asked.push_back(address);
      return document;
    };
  }
};

// The same reading on feeds written here in each vendor's documented shape, so that a clone
// without the shared feeds checks it too.
TEST(StatusStar, ReadsEachFormatFromAServerOnFeedsOfItsOwn) {
  // Keyed by the full request target. statusStar appends the API path to the mirrored root, so the
  // /ok, /outage and /io prefixes choose the document.
  std::map<std::string, std::string> served = {
      {"/ok/api/v2/summary.json", testing::statuspageOperational().dump()},
      {"/outage/api/v2/summary.json", testing::statuspageOutage().dump()},
      {"/io/api/v1/summary", testing::incidentioSummary().dump()}};
  LoopbackServer server([&](const Request& r) {
    auto it = served.find(r.target);
    // Unknown targets answer 404, which makes the star unreachable, so a wrong address shows up as
    // a light mismatch.
    return it == served.end() ? Reply{404, "{}"} : Reply{200, it->second};
  });
  const std::string link = "https://www.githubstatus.com";
  EXPECT_EQ(statusStar(mirrored("github", server.root() + "/ok")),
            (Beacon{"github", "GitHub", Light::kOk, "tutto funziona", {}, link}));
  Beacon broken = statusStar(mirrored("github", server.root() + "/outage"));
  EXPECT_EQ(broken.light, Light::kBroken);
  EXPECT_EQ(broken.summary, "guasto in corso");
  // The incident row comes first and is broken because the star is broken. Component rows follow
  // in page order, with the partial outage staying warn.
  EXPECT_EQ(broken.items,
            (std::vector<json>{row("Incident on 2027-01-15 10:00 UTC", "incidente aperto", "broken",
                                   "http://stspg.io/abc"),
                               row("Git Operations", "giù", "broken", link),
                               row("GitHub Actions", "guasto parziale", "warn", link)}));
  // groq is read as an incident.io source, so its mirrored root is fetched at /api/v1/summary.
  Beacon io = statusStar(mirrored("groq", server.root() + "/io"));
  EXPECT_EQ(io.light, Light::kWarn);
  EXPECT_EQ(io.summary, "qualche rallentamento");
  EXPECT_EQ(io.items, (std::vector<json>{row("Elevated API latency", "guasto parziale", "warn",
                                             "https://status.example.com/incidents/inc-1")}));
}

class RealFeeds : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::fixturesDir() / "feeds";
    // A missing directory skips the test rather than failing it.
    // ReadsEachFormatFromAServerOnFeedsOfItsOwn then covers the same reading.
    if (!std::filesystem::is_directory(dir_)) {
      GTEST_SKIP() << "the shared status feeds are not at " << dir_;
    }
  }
  // value() throws when a listed file cannot be read, which fails the test.
  std::string feed(const std::string& name) { return platform::readFile(dir_ / name).value(); }
  std::filesystem::path dir_;
};

TEST_F(RealFeeds, StatusStarReadsEachFormatFromAServer) {
  std::map<std::string, std::string> served = {
      {"/ok/api/v2/summary.json", feed("statuspage_github_all_operational_2019-12-30.json")},
      {"/outage/api/v2/summary.json",
       feed("statuspage_github_major_outage_open_incident_2020-04-02.json")},
      {"/maintenance/api/v2/summary.json",
       feed("statuspage_illposed_scheduled_maintenance_2021-10-28.json")},
      {"/io/api/v1/summary", feed("incidentio_widget_summary_RECONSTRUCTED.json")},
  };
  LoopbackServer server([&](const Request& r) {
    auto it = served.find(r.target);
    return it == served.end() ? Reply{404, "{}"} : Reply{200, it->second};
  });
  const std::string link = "https://www.githubstatus.com";

  Beacon ok = statusStar(mirrored("github", server.root() + "/ok"));
  EXPECT_EQ(ok, (Beacon{"github", "GitHub", Light::kOk, "tutto funziona", {}, link}));

  Beacon outage = statusStar(mirrored("github", server.root() + "/outage"));
  EXPECT_EQ(outage.light, Light::kBroken);
  EXPECT_EQ(outage.summary, "guasto in corso");
  EXPECT_EQ(outage.link, link);
  // One incident plus six components stays under the eight-row cap, so every non-operational
  // component is listed in page order.
  ASSERT_EQ(outage.items.size(), 7u);
  EXPECT_EQ(outage.items[0], row("Incident on 2020-04-02 20:20 UTC", "incidente aperto", "broken",
                                 "http://stspg.io/n0wskg2n6bvy"));
  std::vector<json> components(outage.items.begin() + 1, outage.items.end());
  EXPECT_EQ(components, (std::vector<json>{row("Git Operations", "giù", "broken", link),
                                           row("API Requests", "giù", "broken", link),
                                           row("Webhooks", "giù", "broken", link),
                                           row("Issues, PRs, Projects", "giù", "broken", link),
                                           row("GitHub Actions", "guasto parziale", "warn", link),
                                           row("GitHub Packages", "giù", "broken", link)}));

  // The hosted reader looks only at status, incidents and components, so this feed's maintenance
  // data yields a fine star with no rows.
  Beacon maintenance = statusStar(mirrored("github", server.root() + "/maintenance"));
  EXPECT_EQ(maintenance.light, Light::kOk);
  EXPECT_EQ(maintenance.summary, "tutto funziona");
  EXPECT_TRUE(maintenance.items.empty());

  Beacon io = statusStar(mirrored("groq", server.root() + "/io"));
  EXPECT_EQ(io.light, Light::kWarn);
  EXPECT_EQ(io.summary, "qualche rallentamento");
  EXPECT_EQ(io.items,
            (std::vector<json>{row("RECONSTRUCTED: Elevated API latency", "guasto parziale", "warn",
                                   "https://status.example.com/incidents/"
                                   "RECONSTRUCTED-incident-id")}));
}

// Only the exact text up is fine. Other words, a case variant, a non-text value and a missing key
// all warn, and none breaks.
TEST(StatusStar, ReadsStripesUptimeStatus) {
  struct Case {
    const char* body;
    Light light;
    const char* summary;
  } cases[] = {
      {R"({"UptimeStatus":"up"})", Light::kOk, "tutto funziona"},
      {R"({"UptimeStatus":"degraded"})", Light::kWarn, "qualche rallentamento"},
      {R"({"UptimeStatus":"down"})", Light::kWarn, "qualche rallentamento"},
      {R"({"UptimeStatus":"UP"})", Light::kWarn, "qualche rallentamento"},
      {R"({"UptimeStatus":true})", Light::kWarn, "qualche rallentamento"},
      {R"({})", Light::kWarn, "qualche rallentamento"},
  };
  std::string body;
  // The server answers whatever body holds when the request arrives, so each case sets body before
  // calling statusStar.
  LoopbackServer server([&](const Request&) { return Reply{200, body}; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    body = c.body;
    Beacon star = statusStar(mirrored("stripe", server.root()));
    EXPECT_EQ(star,
              (Beacon{"stripe", "Stripe", c.light, c.summary, {}, "https://status.stripe.com"}));
  }
  // The last request hit /stripe itself, showing no API path was appended.
  EXPECT_EQ(server.requests().back().target, "/stripe");
}

TEST(StatusStar, ServiceWithoutFeedIsQuietAndNeverFetched) {
  // The fetch would answer a valid Stripe document, so an empty asked list proves nothing was
  // fetched for a service without a source.
  FixedFetch fetch{json{{"UptimeStatus", "up"}}};
  EXPECT_EQ(statusStar(service("huggingface"), fetch.fetch()),
            (Beacon{"huggingface",
                    "Hugging Face",
                    Light::kQuiet,
                    "nessuna pagina di stato da leggere",
                    {},
                    "https://status.huggingface.co"}));
  EXPECT_TRUE(fetch.asked.empty());
}

TEST(StatusStar, AnythingButAJSONObjectWithStatus200IsUnreachable) {
  struct Case {
    const char* name;
    Reply reply;
  } cases[] = {
      {"html", {200, "<html><body>Status</body></html>"}},
      {"empty", {200, ""}},
      {"array", {200, R"([{"status":{"indicator":"none"}}])"}},
      {"scalar", {200, "true"}},
      {"503 with JSON", {503, R"({"status":{"indicator":"none"}})"}},
      {"truncated", {200, R"({"status":{"indicator":"none"},"incidents":[)"}},
      {"cut short", {200, R"({"status":{"indicator":"none"}})", 0, {}, 4}},
      {"over 8 seconds", {200, R"({"status":{"indicator":"none"}})", 11}},
  };
  // Each case has its own server and runs in its own thread, so cases that wait on the network
  // overlap. The servers stay alive in the vector until every future is read.
  std::vector<std::future<Beacon>> stars;
  std::vector<std::unique_ptr<LoopbackServer>> servers;
  for (const Case& c : cases) {
    Reply reply = c.reply;
    servers.push_back(std::make_unique<LoopbackServer>([reply](const Request&) { return reply; }));
    // The root is copied before the thread starts, so later push_backs cannot change which server
    // a thread reads.
    stars.push_back(std::async(std::launch::async, [root = servers.back()->root()] {
      return statusStar(mirrored("github", root));
    }));
  }
  for (size_t i = 0; i < stars.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Every case, including a 503 that carries a valid object, must give the off star with the
    // unreachable text and no rows.
    EXPECT_EQ(stars[i].get(), (Beacon{"github",
                                      "GitHub",
                                      Light::kOff,
                                      "pagina di stato non raggiungibile",
                                      {},
                                      "https://www.githubstatus.com"}));
  }
}

TEST(StatusStar, ReadsHostedStatusPagesAsTheirIndicatorAndRowsSay) {
  const std::string root = "https://www.githubstatus.com";
  // Five incidents and ten degraded components exceed both caps, so three incidents and then five
  // components should fill the eight rows.
  json incidents = json::array(), degraded = json::array();
  for (int i = 1; i <= 5; ++i) incidents.push_back({{"name", "I" + std::to_string(i)}});
  for (int i = 1; i <= 10; ++i) {
    degraded.push_back({{"name", "C" + std::to_string(i)}, {"status", "degraded_performance"}});
  }
  // Rows appear even when the indicator says none: the incident warns and the major_outage
  // component is broken while the star stays fine. Non-object incidents use up the three incident
  // slots, so quarto never gets a row. A component with a non-text name is listed with an empty
  // title, and full_outage shows as warn.
  struct Case {
    const char* name;
    json feed;
    Light light;
    const char* summary;
    std::vector<json> items;
  } cases[] = {
      {"none, with an incident and a component down",
       {{"status", {{"indicator", "none"}}},
        {"incidents", {{{"name", "Ritardi"}, {"shortlink", "https://stspg.io/x"}}}},
        {"components", {{{"name", "API"}, {"status", "major_outage"}}}}},
       Light::kOk,
       "tutto funziona",
       {row("Ritardi", "incidente aperto", "warn", "https://stspg.io/x"),
        row("API", "giù", "broken", root)}},
      {"minor", {{"status", {{"indicator", "minor"}}}}, Light::kWarn, "qualche rallentamento", {}},
      {"maintenance",
       {{"status", {{"indicator", "maintenance"}}}},
       Light::kWarn,
       "manutenzione in corso",
       {}},
      {"major", {{"status", {{"indicator", "major"}}}}, Light::kBroken, "guasto in corso", {}},
      {"critical",
       {{"status", {{"indicator", "critical"}}}},
       Light::kBroken,
       "guasto grave in corso",
       {}},
      {"no status", json::object(), Light::kOk, "tutto funziona", {}},
      {"status not an object", {{"status", "major"}}, Light::kOk, "tutto funziona", {}},
      {"indicator not a text", {{"status", {{"indicator", 3}}}}, Light::kOk, "tutto funziona", {}},
      {"rows stop at eight",
       {{"status", {{"indicator", "major"}}}, {"incidents", incidents}, {"components", degraded}},
       Light::kBroken,
       "guasto in corso",
       {row("I1", "incidente aperto", "broken", root),
        row("I2", "incidente aperto", "broken", root),
        row("I3", "incidente aperto", "broken", root), row("C1", "lento", "warn", root),
        row("C2", "lento", "warn", root), row("C3", "lento", "warn", root),
        row("C4", "lento", "warn", root), row("C5", "lento", "warn", root)}},
      {"incident names and links",
       {{"incidents",
         {{{"shortlink", 5}}, {{"name", 7}, {"shortlink", "https://stspg.io/y"}}, {{"name", ""}}}}},
       Light::kOk,
       "tutto funziona",
       {row("Incident", "incidente aperto", "warn", root),
        row("Incident", "incidente aperto", "warn", "https://stspg.io/y"),
        row("", "incidente aperto", "warn", root)}},
      {"non-object incidents still count among the first three",
       {{"incidents", {"x", 1, nullptr, {{"name", "quarto"}}}}},
       Light::kOk,
       "tutto funziona",
       {}},
      {"components of odd shapes",
       {{"components",
         {{{"status", "partial_outage"}},
          {{"name", 1}, {"status", "under_maintenance"}},
          {{"name", "sano"}, {"status", "operational"}},
          {{"name", "x"}, {"status", 3}},
          "testo",
          {{"name", "giù"}, {"status", "full_outage"}}}}},
       Light::kOk,
       "tutto funziona",
       {row("", "guasto parziale", "warn", root), row("", "in manutenzione", "warn", root),
        row("giù", "giù", "warn", root)}},
      {"incidents and components not arrays",
       {{"incidents", {{"name", "x"}}}, {"components", "major_outage"}},
       Light::kOk,
       "tutto funziona",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedFetch fetch{c.feed};
    // service("github") is not mirrored, so each case also checks that exactly one request went to
    // the catalog's summary address.
    Beacon star = statusStar(service("github"), fetch.fetch());
    EXPECT_EQ(star, (Beacon{"github", "GitHub", c.light, c.summary, c.items, root}));
    EXPECT_EQ(fetch.asked, (std::vector<std::string>{root + "/api/v2/summary.json"}));
  }
}

TEST(StatusStar, ReadsIncidentIoAsItsOngoingIncidentsAndMaintenancesSay) {
  const std::string root = "https://groqstatus.com";
  // The worst impact across incidents decides the star. An unknown impact still warns with the
  // generic open-incident text. Maintenances count only when no incident is ongoing, and wrong
  // JSON types read as nothing. Non-objects are dropped before the three-row limit, so a, b and c
  // are listed while d is not.
  struct Case {
    const char* name;
    json feed;
    Light light;
    const char* summary;
    std::vector<json> items;
  } cases[] = {
      {"partial and full outage",
       {{"ongoing_incidents",
         {{{"name", "Lento"}, {"current_worst_impact", "partial_outage"}, {"url", "https://u/1"}},
          {{"name", "Giù"}, {"current_worst_impact", "full_outage"}}}}},
       Light::kBroken,
       "guasto in corso",
       {row("Lento", "guasto parziale", "warn", "https://u/1"), row("Giù", "giù", "broken", root)}},
      {"unknown or missing impact",
       {{"ongoing_incidents", {{{"current_worst_impact", "operational"}}, {{"name", 3}}}}},
       Light::kWarn,
       "qualche rallentamento",
       {row("Incident", "incidente aperto", "warn", root),
        row("Incident", "incidente aperto", "warn", root)}},
      {"maintenance",
       {{"ongoing_incidents", json::array()}, {"in_progress_maintenances", {1}}},
       Light::kWarn,
       "manutenzione in corso",
       {}},
      {"nothing going on",
       {{"in_progress_maintenances", json::array()}},
       Light::kOk,
       "tutto funziona",
       {}},
      {"wrong types",
       {{"ongoing_incidents", {{"name", "x"}}}, {"in_progress_maintenances", "x"}},
       Light::kOk,
       "tutto funziona",
       {}},
      {"non-objects skipped, three listed",
       {{"ongoing_incidents",
         {"x", {{"name", "a"}}, {{"name", "b"}}, 4, {{"name", "c"}}, {{"name", "d"}}}}},
       Light::kWarn,
       "qualche rallentamento",
       {row("a", "incidente aperto", "warn", root), row("b", "incidente aperto", "warn", root),
        row("c", "incidente aperto", "warn", root)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedFetch fetch{c.feed};
    EXPECT_EQ(statusStar(service("groq"), fetch.fetch()),
              (Beacon{"groq", "Groq", c.light, c.summary, c.items, root}));
    // Each case makes exactly one request, to the catalog root plus the incident.io summary path.
    EXPECT_EQ(fetch.asked, (std::vector<std::string>{root + "/api/v1/summary"}));
  }
}

TEST(StatusStar, ChosenComponentsAloneMakeTheLightWhenThePageHasThem) {
  // A major indicator, one incident and four components in different states let each chosen set
  // override the indicator in a different way.
  const json hosted = {{"status", {{"indicator", "major"}}},
                       {"incidents", {{{"name", "Dashboard giù"}, {"shortlink", "https://s/1"}}}},
                       {"components",
                        {{{"name", "API"}, {"status", "operational"}},
                         {{"name", "Webhooks"}, {"status", "degraded_performance"}},
                         {{"name", "Dashboard"}, {"status", "major_outage"}},
                         {{"name", "Docs"}, {"status", "under_maintenance"}}}}};
  // Two incidents tied to different components, plus a maintenance that would warn if nothing were
  // chosen.
  const json incidentio = {
      {"ongoing_incidents",
       {{{"name", "API giù"},
         {"current_worst_impact", "full_outage"},
         {"affected_components", {{{"name", "API"}}}}},
        {{"name", "Fatture lente"},
         {"current_worst_impact", "partial_outage"},
         {"affected_components", {{{"name", "Billing"}}, {{"name", "Email"}}}}}}},
      {"in_progress_maintenances", {1}}};
  // On a hosted page, incident rows are listed whatever is chosen; only component rows are
  // filtered. With API alone, the operational API gets no row and Dashboard's outage is ignored,
  // so the star is fine. With Altro, nothing matches, so the major indicator and every
  // non-operational component come back. With Search on incident.io, no incident matches and the
  // maintenance is ignored.
  struct Case {
    const char* name;
    std::string id;
    const json& feed;
    std::set<std::string> chosen;
    Light light;
    const char* summary;
    std::vector<std::string> rows;
  } cases[] = {
      {"an unrelated component down does not count",
       "github",
       hosted,
       {"API"},
       Light::kOk,
       "tutto funziona",
       {"Dashboard giù"}},
      {"a chosen slow one is to look at",
       "github",
       hosted,
       {"API", "Webhooks"},
       Light::kWarn,
       "qualche rallentamento",
       {"Dashboard giù", "Webhooks"}},
      {"maintenance alone",
       "github",
       hosted,
       {"Docs"},
       Light::kWarn,
       "manutenzione in corso",
       {"Dashboard giù", "Docs"}},
      {"a chosen one down",
       "github",
       hosted,
       {"Dashboard", "API"},
       Light::kBroken,
       "guasto in corso",
       {"Dashboard giù", "Dashboard"}},
      {"no chosen one on the page: the page's own indicator",
       "github",
       hosted,
       {"Altro"},
       Light::kBroken,
       "guasto in corso",
       {"Dashboard giù", "Webhooks", "Dashboard", "Docs"}},
      {"incident.io: only incidents that touch a chosen one",
       "groq",
       incidentio,
       {"Billing"},
       Light::kWarn,
       "qualche rallentamento",
       {"Fatture lente"}},
      {"incident.io: none touches them, maintenances aside",
       "groq",
       incidentio,
       {"Search"},
       Light::kOk,
       "tutto funziona",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Service s = service(c.id);
    s.components = c.chosen;
    FixedFetch fetch{c.feed};
    Beacon star = statusStar(s, fetch.fetch());
    EXPECT_EQ(star.light, c.light);
    EXPECT_EQ(star.summary, c.summary);
    std::vector<std::string> rows;
    // Rows are compared by title only, so this checks which rows appear and their order, not their
    // states or links.
    for (const BeaconItem& item : star.items) rows.push_back(itemText(item, "titolo"));
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(ComponentFilters, TakesEachStarsNamesAndIgnoresAnythingElse) {
  std::vector<Service> services = {service("github"), service("groq"), service("stripe")};
  // The github list mixes a duplicate, a number and an empty string, and only API and Webhooks are
  // expected to survive. A non-array value for groq gives nothing, the unknown altro key is
  // ignored, and a non-object store leaves the services as they were.
  json stored = {{"github", {"API", 3, "", "API", "Webhooks"}}, {"groq", "API"}, {"altro", {"x"}}};
  std::vector<Service> filtered = componentFilters(services, stored);
  EXPECT_EQ(filtered[0].components, (std::set<std::string>{"API", "Webhooks"}));
  EXPECT_TRUE(filtered[1].components.empty());
  EXPECT_TRUE(filtered[2].components.empty());
  EXPECT_EQ(componentFilters(services, json::array()), services);
}

TEST(FeedAddress, NamesTheDocumentEachFormatReads) {
  // Covers each case: a hosted page and an incident.io page get their API paths, Stripe's address
  // is kept as is, and an entry without a source gives the empty text.
  EXPECT_EQ(feedAddress(service("github")), "https://www.githubstatus.com/api/v2/summary.json");
  EXPECT_EQ(feedAddress(service("posthog")), "https://status.posthog.com/api/v1/summary");
  EXPECT_EQ(feedAddress(service("stripe")), "https://status.stripe.com/current/full");
  EXPECT_EQ(feedAddress(service("telegram")), "");
}

TEST(FetchJSON, GivesOnlyObjectsAnsweredWith200) {
  LoopbackServer server([](const Request& r) {
    if (r.target == "/object") return Reply{200, R"({"a":1})"};
    if (r.target == "/array") return Reply{200, "[1]"};
    // The 404 carries a valid object body, so its rejection shows that the status code alone
    // decides.
    return Reply{404, R"({"a":1})"};
  });
  EXPECT_EQ(fetchJSON(server.root() + "/object"), (json{{"a", 1}}));
  EXPECT_EQ(fetchJSON(server.root() + "/array"), std::nullopt);
  EXPECT_EQ(fetchJSON(server.root() + "/404"), std::nullopt);
  EXPECT_EQ(fetchJSON(testing::refusingBase()), std::nullopt);
  // Every request made, the rejected ones included, must have been a GET.
  for (const Request& r : server.requests()) EXPECT_EQ(r.method, "GET");
}

}  // namespace
}  // namespace zirta
