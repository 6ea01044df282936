#include "zirta/accounts/checks.h"

#include <gtest/gtest.h>

#include "testing/account_stand_ins.h"
#include "testing/loopback_server.h"
#include "testing/temp_home.h"
#include "zirta/core/clock.h"
#include "zirta/core/time_forms.h"

namespace zirta {
namespace {

using nlohmann::json;
using testing::AccountAnswers;
using testing::LoopbackServer;

// Every API name at the loopback server's root.
ApiHosts hostsAt(const std::string& root) {
  json replacements = json::object();
  // Every API name known to defaultApiHosts is replaced, so a check that reaches any of its
  // vendor's bases lands on the same loopback root.
  for (const auto& [name, base] : defaultApiHosts().bases) replacements[name] = root;
  return apiHosts(replacements);
}

// Real HTTP through httpJSON, for the tests whose hosts point at a LoopbackServer.
const HttpCall kHttp = [](const HttpJSONRequest& request) { return httpJSON(request); };

// An in-memory vendor: answers by path, 404 for any other.
HttpCall answering(const AccountAnswers& answers) {
  return [answers](const HttpJSONRequest& request) -> HttpJSONAnswer {
    std::string path = request.url.substr(request.url.find('/', request.url.find("//") + 2));
    // The path goes through testing::targetPath before lookup, the same reduction the loopback
    // tests apply to request targets.
    auto it = answers.find(testing::targetPath(path));
    // A missing path behaves like the vendor's 404. The tests make a main request fail by erasing
    // its key.
    if (it == answers.end()) return {404, json{{"message", "Not Found"}}};
    return {200, it->second};
  };
}

const ApiHosts& memoryHosts() {
  static const ApiHosts hosts = [] {
    ApiHosts h = defaultApiHosts();
    for (auto& [name, base] : h.bases) base = "http://127.0.0.1:9";
    return h;
  }();
  return hosts;
}

class AccountChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    // One timestamp per test, so the fixture times computed from it and the check's idea of now
    // agree exactly.
    now_ = nowSeconds();
    auto answers = testing::accountAnswers(now_);
    // Fixture-based tests skip instead of failing when the shared fixtures are absent; the
    // AccountChecksAlone tests still cover every vendor in that setup.
    if (!answers) GTEST_SKIP() << "the shared API fixtures are not at " << testing::fixturesDir();
    answers_ = std::move(*answers);
  }
  std::optional<Beacon> run(AccountCheckFunction check, const AccountAnswers& answers) const {
    // Every check gets the same token, the in-memory vendor over `answers`, the local hosts and
    // the test's now_.
    return check("tok", answering(answers), memoryHosts(), now_);
  }
  double now_ = 0;
  AccountAnswers answers_;
};

TEST_F(AccountChecks, ReadEachVendorThroughLoopbackStandIns) {
  LoopbackServer server(testing::serveAnswers(answers_));
  const ApiHosts hosts = hostsAt(server.root());
  struct Case {
    const char* id;
    Light light;
    const char* summary;
    json firstItem;
  } cases[] = {
      {"vercel",
       Light::kBroken,
       "1 progetti con un problema",
       {{"titolo", "sito"},
        {"stato", "deploy ready"},
        {"luce", "ok"},
        {"quando", "2 h"},
        {"deploy", "dpl_1"},
        {"link", "https://sito-abc.vercel.app"}}},
      {"netlify",
       Light::kWarn,
       "1 siti da guardare",
       {{"titolo", "blog"},
        {"stato", "deploy building"},
        {"luce", "warn"},
        {"quando", "0 h"},
        {"deploy", "dep-1"},
        {"errore", ""},
        {"link", "https://app.netlify.com/sites/blog"}}},
      {"github",
       Light::kBroken,
       "1 repository con un problema",
       {{"titolo", "TestPyGithub"},
        {"stato", "CI failure · CI"},
        {"luce", "broken"},
        {"quando", "0 h"},
        {"link", "https://github.com/PyGithub/PyGithub/actions/runs/3770390952"}}},
      {"supabase",
       Light::kWarn,
       "1 progetti da guardare",
       {{"titolo", "dati"},
        {"stato", "database si sta avviando · eu-central-1"},
        {"luce", "warn"},
        {"quando", ""},
        {"link", "https://supabase.com/dashboard/project/abcdefgh"}}},
      {"sentry",
       Light::kBroken,
       "1 progetti con un problema",
       {{"titolo", "The Spoiled Yoghurt"},
        {"stato", "7 errori nuovi nelle ultime 24 h"},
        {"luce", "broken"},
        {"quando", ""},
        {"link", "https://orlea-prova.sentry.io/issues/?project=4505321021243392"}}},
      {"stripe",
       Light::kWarn,
       "1 controlli da guardare",
       {{"titolo", "Pagamenti nelle ultime 24 h"},
        {"stato", "2 rifiutati su 10"},
        {"luce", "warn"},
        {"quando", ""},
        {"link", "https://dashboard.stripe.com/payments?status[0]=failed"}}},
      {"cloudflare",
       Light::kOk,
       "1 progetti, tutto bene",
       {{"titolo", "Test Pages Project"},
        {"stato", "deploy success"},
        {"luce", "ok"},
        {"quando", ""},
        {"link",
         "https://dash.cloudflare.com/01a7362d577a6c3019a474fd6f485823/pages/view/"
         "Test%20Pages%20Project"}}},
      {"render",
       Light::kBroken,
       "1 servizi con un problema",
       {{"titolo", "web"},
        {"stato", "deploy update_failed"},
        {"luce", "broken"},
        {"quando", ""},
        {"link", "https://dashboard.render.com/web/srv-1"}}},
      {"posthog",
       Light::kOk,
       "300 visite oggi (+100% sulla media)",
       {{"titolo", "Visite oggi"},
        {"stato", "300 pageview, media 150 al giorno"},
        {"luce", "ok"},
        {"quando", ""},
        {"link", "https://us.posthog.com/web"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // accountCheckFunction maps each id to its check, which here goes over real HTTP to the
    // loopback server.
    std::optional<Beacon> beacon = accountCheckFunction(c.id)("tok", kHttp, hosts, now_);
    ASSERT_TRUE(beacon);
    EXPECT_EQ(beacon->id, c.id);
    EXPECT_EQ(beacon->light, c.light);
    EXPECT_EQ(beacon->summary, c.summary);
    ASSERT_FALSE(beacon->items.empty());
    // The first row is compared as a whole JSON object, so an extra or missing key fails as well
    // as a wrong value.
    EXPECT_EQ(beacon->items.front(), c.firstItem);
  }
  // Every request carried the token, bearer or basic, and nothing else identified the user.
  for (const testing::Request& r : server.requests()) {
    SCOPED_TRACE(r.target);
    // A request without an authorization header yields an empty string, which fails the check
    // below.
    std::string auth = r.headers.count("authorization") ? r.headers.at("authorization") : "";
    // Only the bearer form or the fixed basic form of the same token is accepted; any other scheme
    // or token fails.
    EXPECT_TRUE(auth == "Bearer tok" || auth == "Basic dG9rOg==") << auth;
  }
}

TEST_F(AccountChecks, GitHubKeepsRecentRepositoriesAndEncodesTheirNamesInPaths) {
  // The 2012 answer as it is: nothing pushed in the last two weeks.
  AccountAnswers old = answers_;
  // The repositories in this fixture are too old to keep, so summarize sees zero rows and takes
  // its quiet branch with the no-entity text.
  old["/user/repos"] = testing::apiFixture("github_get_user_repos_2012.json").value();
  std::optional<Beacon> quiet = run(githubCheck, old);
  ASSERT_TRUE(quiet);
  EXPECT_EQ(quiet->light, Light::kQuiet);
  EXPECT_EQ(quiet->summary, "account collegato, nessun repository");

  LoopbackServer server(testing::serveAnswers(answers_));
  // full_name holds a space, a dot, '?' and '=', so the runs path shows how owner and name are
  // each encoded. pushed_at a minute ago keeps the repository.
  json repos = json::array({{{"name", "odd"},
                             {"full_name", "own er/na.me?x=1"},
                             {"pushed_at", isoUTC(now_ - 60)},
                             {"html_url", "https://github.com/o/n"}}});
  // This server answers only the repository list; the runs request gets a 404 with an empty
  // object.
  LoopbackServer odd([&](const testing::Request& r) {
    if (testing::targetPath(r.target) == "/user/repos") return testing::Reply{200, repos.dump()};
    return testing::Reply{404, "{}"};
  });
  std::optional<Beacon> beacon = githubCheck("tok", kHttp, hostsAt(odd.root()), now_);
  ASSERT_TRUE(beacon);
  // One list request, plus one runs request for the single kept repository.
  ASSERT_EQ(odd.requests().size(), 2u);
  // pathSegment encodes the owner and the name separately, so the '/' between them survives while
  // the space, '.', '?' and '=' are escaped.
  EXPECT_EQ(odd.requests()[1].target, "/repos/own%20er/na%2Eme%3Fx%3D1/actions/runs?per_page=1");
  // No runs: an off row that counts as neither warn nor broken.
  EXPECT_EQ(beacon->light, Light::kOk);
  EXPECT_EQ(beacon->summary, "1 repository, tutto bene");
  EXPECT_EQ(beacon->items.front()["stato"], "nessuna CI");
  EXPECT_EQ(beacon->items.front()["luce"], "off");
  // The row link is the list answer's html_url as given.
  EXPECT_EQ(beacon->items.front()["link"], "https://github.com/o/n");
}

TEST_F(AccountChecks, GitHubRunInProgressIsToLookAt) {
  AccountAnswers a = answers_;
  json repos = json::array();
  // Only one repository is kept, so its single row decides the light; the expected state shows its
  // latest fixture run as still in progress.
  for (const json& repo : a["/user/repos"]) {
    if (repo["full_name"] == "jacquev6/PyGithub") repos.push_back(repo);
  }
  a["/user/repos"] = repos;
  std::optional<Beacon> beacon = run(githubCheck, a);
  ASSERT_TRUE(beacon);
  EXPECT_EQ(beacon->light, Light::kWarn);
  EXPECT_EQ(beacon->summary, "1 repository da guardare");
  EXPECT_EQ(beacon->items.front()["stato"], "CI in corso · CI");
}

TEST_F(AccountChecks, StripeLightsPaymentsAndWebhooksAndPacesTheTakings) {
  const json charge = answers_["/v1/charges"]["data"][0];
  // Builds `today` charges of 1000 each, placed a minute apart before now_, of which the first
  // `failed` are failed. An optional succeeded charge three days back is worth `weekAmount`.
  auto charges = [&](int today, int failed, int weekAmount) {
    json data = json::array();
    for (int i = 0; i < today; ++i) {
      json c = charge;
      c["created"] = static_cast<int64_t>(now_) - 60 * (i + 1);
      c["status"] = i < failed ? "failed" : "succeeded";
      c["amount"] = 1000;
      data.push_back(c);
    }
    if (weekAmount > 0) {
      json c = charge;
      c["created"] = static_cast<int64_t>(now_) - 3 * 86400;
      c["amount"] = weekAmount;
      c["status"] = "succeeded";
      data.push_back(c);
    }
    return json{{"object", "list"}, {"data", data}};
  };
  struct Case {
    const char* name;
    json charges;
    bool disabledHook;
    Light light;
    const char* summary;
    const char* state;
    const char* takings;
    double pace;
  } cases[] = {
      {"2 of 10 refused", charges(10, 2, 0), false, Light::kWarn, "1 controlli da guardare",
       "2 rifiutati su 10", "80 USD", 1.5},
      {"3 of 10 refused", charges(10, 3, 0), false, Light::kBroken, "1 controlli con un problema",
       "3 rifiutati su 10", "70 USD", 1.5},
      {"1 of 1 refused", charges(1, 1, 0), false, Light::kBroken, "1 controlli con un problema",
       "1 rifiutati su 1", "0 USD", 0.5},
      {"nothing at all", charges(0, 0, 0), false, Light::kOk, "1 controlli, tutto bene",
       "0 pagamenti, nessuno rifiutato", "0 EUR", 0.5},
      {"a week before", charges(2, 0, 7000), false, Light::kOk, "1 controlli, tutto bene",
       "2 pagamenti, nessuno rifiutato", "20 USD", 2.0},
      {"a disabled webhook", charges(2, 0, 0), true, Light::kBroken, "1 controlli con un problema",
       "2 pagamenti, nessuno rifiutato", "20 USD", 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccountAnswers a = answers_;
    a["/v1/charges"] = c.charges;
    // Disabling the fixture's first webhook endpoint adds a second, broken row, which makes the
    // star broken although no payment was refused.
    if (c.disabledHook) a["/v1/webhook_endpoints"]["data"][0]["status"] = "disabled";
    std::optional<Beacon> beacon = run(stripeCheck, a);
    ASSERT_TRUE(beacon);
    EXPECT_EQ(beacon->light, c.light);
    EXPECT_EQ(beacon->summary, c.summary);
    EXPECT_EQ(beacon->items.front()["stato"], c.state);
    // Without a disabled endpoint the payments row is the only row.
    EXPECT_EQ(beacon->items.size(), c.disabledHook ? 2u : 1u);
    if (c.disabledHook) {
      EXPECT_EQ(beacon->items.back(), (json{{"titolo", "Webhook disattivato"},
                                            {"stato", "https://example.com/my/webhook/endpoint"},
                                            {"luce", "broken"},
                                            {"quando", ""},
                                            {"link", "https://dashboard.stripe.com/webhooks"}}));
    }
    // The takings metric is expected in every case, including the one with no charges at all.
    ASSERT_TRUE(beacon->metric);
    EXPECT_EQ((*beacon->metric)["etichetta"], "incassi di oggi");
    EXPECT_EQ((*beacon->metric)["testo"], c.takings);
    EXPECT_DOUBLE_EQ((*beacon->metric)["ritmo"].get<double>(), c.pace);
  }
}

TEST_F(AccountChecks, SentryCountsNewIssuesAndLinksOnlyPlainOrganisations) {
  struct Case {
    size_t issues;
    const char* org;
    Light light;
    const char* link;
    double pace;
  } cases[] = {
      {0, "orlea-prova", Light::kOk,
       "https://orlea-prova.sentry.io/issues/?project=4505321021243392", 0.6},
      {7, "orlea-prova", Light::kBroken,
       "https://orlea-prova.sentry.io/issues/?project=4505321021243392", 2.0},
      {30, "orlea-prova", Light::kBroken,
       "https://orlea-prova.sentry.io/issues/?project=4505321021243392", 3.0},
      {2, "evil.com/x?", Light::kWarn, "", 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.issues);
    AccountAnswers a = answers_;
    // Takes the fixture's first project and moves it to the case's organisation slug.
    json project = a["/api/0/projects/"][0];
    project["organization"]["slug"] = c.org;
    a["/api/0/projects/"] = json::array({project});
    json issues = json::array();
    for (size_t i = 0; i < c.issues; ++i) issues.push_back({{"id", std::to_string(i)}});
    // The fixture's issues path is replaced by one under the encoded slug. The check finds the
    // issues only if it percent-encodes the organisation the way pathSegment does.
    a.erase("/api/0/projects/orlea-prova/the-spoiled-yoghurt/issues/");
    a["/api/0/projects/" +
      std::string(c.org == std::string("orlea-prova") ? "orlea-prova" : "evil%2Ecom%2Fx%3F") +
      "/the-spoiled-yoghurt/issues/"] = issues;
    std::optional<Beacon> beacon = run(sentryCheck, a);
    ASSERT_TRUE(beacon);
    // Lights by issue count: 0 is ok, 2 is warn, and 7 or 30 are broken.
    EXPECT_EQ(beacon->items.front()["luce"], lightValue(c.light));
    // A slug with '.', '/' or '?' still gets its row and light, but the row gets an empty link.
    EXPECT_EQ(beacon->items.front()["link"], c.link);
    ASSERT_TRUE(beacon->metric);
    // The metric shows at most 25, so 30 issues read as "25".
    EXPECT_EQ((*beacon->metric)["testo"], std::to_string(std::min<size_t>(c.issues, 25)));
    EXPECT_DOUBLE_EQ((*beacon->metric)["ritmo"].get<double>(), c.pace);
  }
}

TEST_F(AccountChecks, PostHogFallsBackToEuropeAndNeedsTwoDaysForAnAverage) {
  // The US cloud refuses the key; the European one answers a single day.
  int calls = 0;
  HttpCall call = [&](const HttpJSONRequest& r) -> HttpJSONAnswer {
    ++calls;
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.headers.at("Content-Type"), "application/json");
    // The US host answers 401, which sends the check on to the European host.
    if (r.url.starts_with("https://us.")) return {401, json{{"detail", "no"}}};
    EXPECT_EQ(r.url, "https://eu.posthog.com/api/projects/@current/query/");
    // A single day of results: there is no earlier day to average, so the state shows "media 0"
    // and the pace is 1.0.
    return {200, json{{"results", json::array({json::array({"2026-12-15", 42})})}}};
  };
  std::optional<Beacon> beacon = posthogCheck("tok", call, defaultApiHosts(), now_);
  ASSERT_TRUE(beacon);
  // Two calls: the refused US attempt, then the European one.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(beacon->summary, "42 visite oggi");
  EXPECT_EQ(beacon->items.front()["stato"], "42 pageview, media 0 al giorno");
  EXPECT_DOUBLE_EQ((*beacon->metric)["ritmo"].get<double>(), 1.0);

  HttpCall refused = [](const HttpJSONRequest&) { return HttpJSONAnswer{401, json::object()}; };
  // When both hosts refuse, there is no star at all.
  EXPECT_FALSE(posthogCheck("tok", refused, defaultApiHosts(), now_));
}

TEST_F(AccountChecks, SupabaseAndRenderStatesTakeTheirLights) {
  struct Case {
    const char* status;
    Light light;
    const char* state;
  } supabase[] = {{"ACTIVE_HEALTHY", Light::kOk, "database attivo · eu"},
                  {"PAUSING", Light::kWarn, "database pausing · eu"},
                  {"INACTIVE", Light::kWarn, "database in pausa · eu"},
                  {"ACTIVE_UNHEALTHY", Light::kBroken, "database attivo ma con problemi · eu"},
                  {"INIT_FAILED", Light::kBroken, "database init_failed · eu"},
                  {"RESTORING", Light::kWarn, "database in ripristino · eu"}};
  for (const Case& c : supabase) {
    SCOPED_TRACE(c.status);
    AccountAnswers a = answers_;
    // The ref contains spaces, so the expected dashboard link shows them encoded as %20.
    a["/v1/projects"] = {
        {{"ref", "r e f"}, {"name", "db"}, {"region", "eu"}, {"status", c.status}}};
    std::optional<Beacon> beacon = run(supabaseCheck, a);
    ASSERT_TRUE(beacon);
    EXPECT_EQ(beacon->items.front()["luce"], lightValue(c.light));
    EXPECT_EQ(beacon->items.front()["stato"], c.state);
    // Each status maps to its own light and Italian state; unlisted statuses such as PAUSING and
    // INIT_FAILED show in lower case.
    EXPECT_EQ(beacon->items.front()["link"], "https://supabase.com/dashboard/project/r%20e%20f");
  }

  struct RenderCase {
    const char* suspended;
    const char* status;
    Light light;
    const char* state;
  } render[] = {{"suspended", "build_failed", Light::kWarn, "sospeso"},
                {"not_suspended", "build_failed", Light::kBroken, "deploy build_failed"},
                {"not_suspended", "live", Light::kOk, "deploy live"},
                {"not_suspended", "created", Light::kWarn, "deploy created"}};
  for (const RenderCase& c : render) {
    SCOPED_TRACE(c.status);
    AccountAnswers a = answers_;
    // A suspended service shows "sospeso" with warn whatever its last deploy did. Otherwise
    // build_failed is broken, live is ok and created is warn.
    a["/v1/services"][0]["service"]["suspended"] = c.suspended;
    a["/v1/services/srv-1/deploys"][0]["deploy"]["status"] = c.status;
    std::optional<Beacon> beacon = run(renderCheck, a);
    ASSERT_TRUE(beacon);
    EXPECT_EQ(beacon->items.front()["luce"], lightValue(c.light));
    EXPECT_EQ(beacon->items.front()["stato"], c.state);
  }
}

// Odd answers: the main request decides between a star and nothing; odd answers for one entity
// only make its row poorer.
TEST_F(AccountChecks, OddMainAnswersGiveNothingAndOddEntityAnswersDegradeRows) {
  // The main request of each vendor. Erasing it makes answering return a 404.
  const std::map<std::string, std::string> mainPath = {
      {"vercel", "/v9/projects"},
      {"netlify", "/api/v1/sites"},
      {"github", "/user/repos"},
      {"supabase", "/v1/projects"},
      {"sentry", "/api/0/projects/"},
      {"stripe", "/v1/charges"},
      {"cloudflare", "/client/v4/accounts"},
      {"render", "/v1/services"},
      {"posthog", "/api/projects/@current/query/"}};
  // A string, a number and an object whose usual keys hold the wrong types; none may produce a
  // star.
  const json odd[] = {json("text"), json(3.5),
                      json::object({{"projects", 1}, {"data", "x"}, {"result", nullptr}})};
  for (const auto& [id, path] : mainPath) {
    SCOPED_TRACE(id);
    AccountAnswers missing = answers_;
    missing.erase(path);
    EXPECT_FALSE(run(accountCheckFunction(id), missing));
    for (const json& body : odd) {
      AccountAnswers a = answers_;
      a[path] = body;
      EXPECT_FALSE(run(accountCheckFunction(id), a)) << body.dump();
    }
  }

  // Per-entity answers of the wrong shape, and huge or fractional numbers where integers go.
  AccountAnswers a = answers_;
  // Netlify deploys as an object instead of a list: the row falls back to the site's own "current"
  // state with an empty deploy id.
  a["/api/v1/sites/site-1/deploys"] = json::object({{"state", 5}});
  // Render deploy as a plain string: the state shows the dash placeholder.
  a["/v1/services/srv-1/deploys"] = json::array({{{"deploy", "live"}}});
  // Workflow runs that are bare numbers leave the repository with "nessuna CI".
  a["/repos/jacquev6/TestPyGithub/actions/runs"] = json{{"workflow_runs", {1, 2}}};
  // A createdAt far outside any real time must still leave the Vercel star intact.
  a["/v9/projects"]["projects"][0]["latestDeployments"][0]["createdAt"] = 1e300;
  for (json& charge : a["/v1/charges"]["data"]) {
    // 1.5e19 is beyond the int64 range and 12.5 is not whole, so no charge counts: zero payments
    // and "0 USD".
    charge["created"] = 1.5e19;
    charge["amount"] = 12.5;
  }
  std::optional<Beacon> netlify = run(netlifyCheck, a);
  ASSERT_TRUE(netlify);
  EXPECT_EQ(netlify->items.front()["stato"], "deploy current");
  EXPECT_EQ(netlify->items.front()["deploy"], "");
  std::optional<Beacon> render = run(renderCheck, a);
  ASSERT_TRUE(render);
  EXPECT_EQ(render->items.front()["stato"], "deploy —");
  std::optional<Beacon> github = run(githubCheck, a);
  ASSERT_TRUE(github);
  EXPECT_EQ(github->items.front()["stato"], "nessuna CI");
  ASSERT_TRUE(run(vercelCheck, a));
  std::optional<Beacon> stripe = run(stripeCheck, a);
  ASSERT_TRUE(stripe);
  EXPECT_EQ(stripe->items.front()["stato"], "0 pagamenti, nessuno rifiutato");
  EXPECT_EQ((*stripe->metric)["testo"], "0 USD");
}

// A list far longer than the vendor's page costs no more requests than the cap allows: one for
// the list and one per entity kept (GitHub 12, Render 20).
TEST(AccountChecksAlone, CapTheirRequestsPerEntity) {
  const double now = nowSeconds();
  json repos = json::array();
  json services = json::array();
  // 200 entries, far beyond the caps. Each repository was pushed an hour ago, so all of them
  // qualify, and each service has an id for its deploys path.
  for (int i = 0; i < 200; ++i) {
    repos.push_back({{"name", "r" + std::to_string(i)},
                     {"full_name", "o/r" + std::to_string(i)},
                     {"pushed_at", isoUTC(now - 3600)}});
    services.push_back({{"service", {{"id", "s" + std::to_string(i)}, {"name", "s"}}}});
  }
  struct Case {
    AccountCheckFunction check;
    std::string listPath;
    json list;
    size_t requests;
  } cases[] = {{githubCheck, "/user/repos", repos, 13},
               {renderCheck, "/v1/services", services, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listPath);
    size_t calls = 0;
    const HttpCall call = [&](const HttpJSONRequest& request) -> HttpJSONAnswer {
      ++calls;
      // Only the list URL, which carries a query, gets the 200 entries; each per-entity request
      // gets an empty array.
      if (request.url.find(c.listPath + "?") != std::string::npos) return {200, c.list};
      return {200, json::array()};
    };
    ASSERT_TRUE(c.check("tok", call, memoryHosts(), now));
    EXPECT_EQ(calls, c.requests);
  }
}

// Only the vendor's own host proves a token: the right shape from wherever a redirect leads
// counts as no answer, and so does a PostHog answer without its rows.
TEST(AccountChecksAlone, AnswersFromElsewhereOrWithoutTheirShapeProveNothing) {
  // The smallest answers each check accepts as its main response.
  const AccountAnswers shapes = {
      {"/v1/charges", json{{"object", "list"}, {"data", json::array()}}},
      {"/user/repos", json::array()},
      {"/api/projects/@current/query/", json{{"results", json::array()}}}};
  struct Case {
    AccountCheckFunction check;
    HttpJSONAnswer answer;
    bool proves;
  } cases[] = {
      {stripeCheck, {200, shapes.at("/v1/charges"), false}, true},
      {stripeCheck, {200, shapes.at("/v1/charges"), true}, false},
      {githubCheck, {200, shapes.at("/user/repos"), true}, false},
      {posthogCheck, {200, shapes.at("/api/projects/@current/query/"), false}, true},
      {posthogCheck, {200, shapes.at("/api/projects/@current/query/"), true}, false},
      {posthogCheck, {200, json::object(), false}, false},
      {posthogCheck, {201, shapes.at("/api/projects/@current/query/"), false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.body->dump() + (c.answer.elsewhere ? " elsewhere" : ""));
    const HttpCall call = [&](const HttpJSONRequest&) { return c.answer; };
    // Only whether a star exists is compared.
    EXPECT_EQ(c.check("tok", call, memoryHosts(), nowSeconds()).has_value(), c.proves);
  }
}

// Each connector on answers written here in its vendor's documented shape, so that a clone
// without the shared API fixtures reads every vendor too: one entity each, in trouble.
TEST(AccountChecksAlone, EachVendorsDocumentedShapeGivesItsStar) {
  const double now = nowSeconds();
  const std::string recent = isoUTC(now - 3600);
  struct Case {
    AccountCheckFunction check;
    AccountAnswers answers;
    Light light;
    std::string summary;
    std::string firstState;
  } cases[] = {
      {vercelCheck,
       {{"/v9/projects",
         json::parse(R"({"projects":[{"name":"sito","latestDeployments":[{"readyState":"ERROR",)"
                     R"("url":"sito.vercel.app","uid":"dpl_1"}]}]})")}},
       Light::kBroken,
       "1 progetti con un problema",
       "deploy error"},
      {netlifyCheck,
       {{"/api/v1/sites", json::parse(R"([{"id":"site-1","name":"blog","state":"current"}])")},
        {"/api/v1/sites/site-1/deploys", json::parse(R"([{"id":"d1","state":"error"}])")}},
       Light::kBroken,
       "1 siti con un problema",
       "deploy error"},
      {githubCheck,
       {{"/user/repos",
         json::array({{{"name", "app"}, {"full_name", "anna/app"}, {"pushed_at", recent}}})},
        {"/repos/anna/app/actions/runs",
         json{{"workflow_runs",
               {{{"status", "completed"}, {"conclusion", "failure"}, {"name", "CI"}}}}}}},
       Light::kBroken,
       "1 repository con un problema",
       "CI failure · CI"},
      {supabaseCheck,
       {{"/v1/projects",
         json::parse(R"([{"id":"p1","name":"db","status":"ACTIVE_UNHEALTHY","region":"eu"}])")}},
       Light::kBroken,
       "1 progetti con un problema",
       ""},
      {sentryCheck,
       {{"/api/0/projects/",
         json::parse(R"([{"id":"7","slug":"web","name":"Web","organization":{"slug":"anna"}}])")},
        {"/api/0/projects/anna/web/issues/", json::parse(R"([{"id":"1"},{"id":"2"}])")}},
       Light::kWarn,
       "1 progetti da guardare",
       ""},
      {stripeCheck,
       {{"/v1/charges", json{{"data",
                              {{{"created", static_cast<int64_t>(now) - 60},
                                {"status", "failed"},
                                {"currency", "eur"}}}}}},
        {"/v1/webhook_endpoints", json{{"data", json::array()}}}},
       Light::kBroken,
       "1 controlli con un problema",
       ""},
      {cloudflareCheck,
       {{"/client/v4/accounts", json::parse(R"({"result":[{"id":"acc1"}]})")},
        {"/client/v4/accounts/acc1/pages/projects",
         json::parse(R"({"result":[{"name":"pages","latest_deployment":{"latest_stage":)"
                     R"({"status":"failure"}}}]})")}},
       Light::kBroken,
       "1 progetti con un problema",
       "deploy failure"},
      {renderCheck,
       {{"/v1/services", json::parse(R"([{"service":{"id":"srv-1","name":"api"}}])")},
        {"/v1/services/srv-1/deploys", json::parse(R"([{"deploy":{"status":"build_failed"}}])")}},
       Light::kBroken,
       "1 servizi con un problema",
       "deploy build_failed"},
      {posthogCheck,
       {{"/api/projects/@current/query/",
         json::parse(R"({"results":[["2027-01-14",10],["2027-01-15",4]]})")}},
       Light::kOk,
       "4 visite oggi (-60% sulla media)",
       ""},
  };
  // For PostHog, today's 4 pageviews against the earlier day's 10 give the -60% in its summary.
  for (const Case& c : cases) {
    std::optional<Beacon> star = c.check("tok", answering(c.answers), memoryHosts(), now);
    ASSERT_TRUE(star);
    SCOPED_TRACE(star->id);
    EXPECT_EQ(star->light, c.light);
    EXPECT_EQ(star->summary, c.summary);
    ASSERT_FALSE(star->items.empty());
    // An empty firstState skips the row check for cases that fix only the light and summary.
    if (!c.firstState.empty()) EXPECT_EQ(star->items.front()["stato"], c.firstState);
  }
}

}  // namespace
}  // namespace zirta
