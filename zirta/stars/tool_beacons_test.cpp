/*
 * Tests the GitHub and Vercel beacons in two ways. The first way runs them against fake `gh` and
 * `vercel` executables in a temporary home, which record every argument list they receive. The
 * second way calls the pure `githubBeaconFrom` and `vercelBeaconFrom` with canned output and a
 * fixed clock. The tool tests pin which calls are made and in what order, and they cover a
 * missing, failing or hanging tool. The table tests walk through malformed, empty and mixed
 * listings to fix the light, the Italian summary and every item the beacon builds.
 */
#include "zirta/stars/tool_beacons.h"

#include <gtest/gtest.h>

#include "testing/fake_tool.h"
#include "testing/temp_home.h"
#include "zirta/core/clock.h"

namespace zirta {
namespace {

using nlohmann::json;

// The exact argument lists the beacons are expected to give each tool. The fake tools are keyed on
// these lists, so any change to the beacon's request must be mirrored here.
const std::vector<std::string> kRepositories = {"api", "user/repos?sort=pushed&per_page=12"};
const std::vector<std::string> kProjects = {"api", "/v9/projects?limit=20"};
// Seconds in a day; push ages and deployment ages below are written as multiples of it.
constexpr double kDay = 86400;

// Asks gh for only the newest run (-L 1) of one repository, with the JSON fields the beacon reads
// from it.
std::vector<std::string> runListing(const std::string& fullName) {
  return {"run", "list", "-R",     fullName,
          "-L",  "1",    "--json", "conclusion,status,name,url,createdAt,headBranch"};
}

// One repository of the listing, owned by anna. An empty `pushed` leaves out pushed_at, giving a
// repository with no push time.
json repository(const std::string& name, std::optional<double> pushed) {
  json r = {{"full_name", "anna/" + name},
            {"name", name},
            {"html_url", "https://github.com/anna/" + name}};
  if (pushed) r["pushed_at"] = isoUTC(*pushed);
  return r;
}

// Wraps a single run in an array, the shape a listing limited to one run prints.
json run(const char* status, const char* conclusion, double created) {
  return json::array({{{"status", status},
                       {"conclusion", conclusion},
                       {"name", "CI"},
                       {"headBranch", "main"},
                       {"url", "https://github.com/run"},
                       {"createdAt", isoUTC(created)}}});
}

// An expected beacon item with its Italian keys: title, state, light, age and link.
json item(const std::string& title, const std::string& state, const char* light,
          const std::string& when, const std::string& link) {
  return {{"titolo", title}, {"stato", state}, {"luce", light}, {"quando", when}, {"link", link}};
}

TEST(GithubBeacon, ListsRunsOfRecentlyPushedRepositoriesOnlyAndFailuresWin) {
  testing::TempHome home;
  testing::FakeTool gh(home.path() / "bin", "gh");
  const double now = nowSeconds();
  // The cutoff is 14 days. uno, due and tre (0.5, 3 and 13.9 days) are inside it, while
  // quattordici at exactly 14 days and the eight repositories of 20 to 27 days are not. The
  // expected calls at the end prove that no run is asked for those.
  json listing = json::array(
      {repository("uno", now - 0.5 * kDay), repository("due", now - 3 * kDay),
       repository("tre", now - 13.9 * kDay), repository("quattordici", now - 14 * kDay)});
  for (int i = 0; i < 8; ++i) {
    listing.push_back(repository("vecchio" + std::to_string(i), now - (20 + i) * kDay));
  }
  gh.answer(kRepositories, listing.dump());
  // uno failed 2 hours ago, due is running since 1 hour and tre timed out 30 hours ago. Both
  // failure and timed_out count as broken, which gives "2 CI rotte". The broken light wins over
  // due's warn.
  gh.answer(runListing("anna/uno"), run("completed", "failure", now - 2 * 3600).dump());
  gh.answer(runListing("anna/due"), run("in_progress", "success", now - 3600).dump());
  gh.answer(runListing("anna/tre"), run("completed", "timed_out", now - 30 * 3600).dump());

  Beacon star = githubBeacon(gh.path());
  EXPECT_EQ(star.id, "github");
  EXPECT_EQ(star.name, "GitHub");
  EXPECT_EQ(star.link, "");
  EXPECT_EQ(star.light, Light::kBroken);
  EXPECT_EQ(star.summary, "2 CI rotte");
  // Items follow the listing order. The age reads "2 h" and "1 h" below a day, and "da ieri" for
  // the 30-hour-old run.
  EXPECT_EQ(
      star.items,
      (std::vector<json>{
          item("uno", "CI rotta · CI su main", "broken", "2 h", "https://github.com/run"),
          item("due", "CI in corso · CI su main", "warn", "1 h", "https://github.com/run"),
          item("tre", "CI rotta · CI su main", "broken", "da ieri", "https://github.com/run")}));
  // The fake tool records each call as its arguments joined by '|'. The repository listing comes
  // first, then one run listing per recent repository, in listing order.
  std::vector<std::string> expected = {"api|user/repos?sort=pushed&per_page=12"};
  for (const char* name : {"uno", "due", "tre"}) {
    std::string line;
    for (const std::string& arg : runListing(std::string("anna/") + name)) {
      line += (line.empty() ? "" : "|") + arg;
    }
    expected.push_back(line);
  }
  EXPECT_EQ(gh.calls(), expected);
}

TEST(GithubBeacon, ReadsEveryListingForm) {
  // A fixed clock makes the ages, and the cutoff of 14 days before it, the same on every run.
  const double now = 2'000'000'000;
  const std::string link = "https://github.com/anna/";
  json twoActive = json::array({repository("a", now - kDay), repository("b", now - 2 * kDay)});
  // Each case gives the repository listing output (empty when gh fails) and the run listing output
  // per full name. The expected light, summary and items follow. Every way the listing can fail to
  // be an array of objects ends in the same off light and the `gh auth status` hint. An empty
  // list, or entries whose push time is absent or not read as a moment, give the "no repository
  // pushed" summary. A run output of "[]" or text that is not JSON gives "nessuna CI" with the
  // push age. A completed run that was cancelled, or has an empty conclusion, still counts as
  // green. A missing status, or queued, counts as running. A missing name falls back to full_name
  // and then to "", and a missing html_url leaves the link empty.
  struct Case {
    const char* name;
    std::optional<std::string> listing;
    std::map<std::string, std::optional<std::string>> runs;  // by full name; missing: fails
    Light light;
    std::string summary;
    std::vector<json> items;
  } cases[] = {
      {"tool failed", std::nullopt, {}, Light::kOff, "gh non risponde: controlla `gh auth status`"},
      {"printed nothing", "", {}, Light::kOff, "gh non risponde: controlla `gh auth status`"},
      {"printed text",
       "gh: Not Found",
       {},
       Light::kOff,
       "gh non risponde: controlla `gh auth status`"},
      {"an object for an array",
       R"({"message":"Bad credentials"})",
       {},
       Light::kOff,
       "gh non risponde: controlla `gh auth status`"},
      {"an array holding a non-object",
       json::array({repository("a", now), 3}).dump(),
       {},
       Light::kOff,
       "gh non risponde: controlla `gh auth status`"},
      {"no repository", "[]", {}, Light::kOff, "nessun repository spinto negli ultimi 14 giorni"},
      {"no pushed_at, or not a moment",
       json::array({repository("a", std::nullopt),
                    {{"name", "b"}, {"pushed_at", "2033-05-18T03:33:20.000Z"}},
                    {{"name", "c"}, {"pushed_at", 2000000000}}})
           .dump(),
       {},
       Light::kOff,
       "nessun repository spinto negli ultimi 14 giorni"},
      {"active without CI",
       twoActive.dump(),
       {{"anna/a", "[]"}, {"anna/b", "not json"}},
       Light::kOk,
       "2 repository attivi, nessuna CI",
       {item("a", "nessuna CI", "off", "da ieri", link + "a"),
        item("b", "nessuna CI", "off", "da 2 giorni", link + "b")}},
      {"green and a failed listing",
       twoActive.dump(),
       {{"anna/a", run("completed", "success", now - 60).dump()}},
       Light::kOk,
       "tutto verde",
       {item("a", "CI verde · CI su main", "ok", "0 h", "https://github.com/run"),
        item("b", "nessuna CI", "off", "da 2 giorni", link + "b")}},
      {"cancelled, empty conclusion, in progress",
       twoActive.dump(),
       {{"anna/a", run("completed", "cancelled", now - 60).dump()},
        {"anna/b", json::array({{{"status", "completed"}, {"conclusion", ""}}}).dump()}},
       Light::kOk,
       "tutto verde",
       {item("a", "CI cancelled · CI su main", "ok", "0 h", "https://github.com/run"),
        item("b", "CI completed ·  su ", "ok", "", link + "b")}},
      {"running, missing status",
       twoActive.dump(),
       {{"anna/a", json::array({{{"conclusion", "failure"}}}).dump()},
        {"anna/b", run("queued", "", now - 60).dump()}},
       Light::kWarn,
       "2 in corso",
       {item("a", "CI in corso ·  su ", "warn", "", link + "a"),
        item("b", "CI in corso · CI su main", "warn", "0 h", "https://github.com/run")}},
      {"titles from full_name, links missing",
       json::array({{{"full_name", "anna/x"}, {"pushed_at", isoUTC(now - 60)}},
                    {{"pushed_at", isoUTC(now - 60)}}})
           .dump(),
       {},
       Light::kOk,
       "2 repository attivi, nessuna CI",
       {item("anna/x", "nessuna CI", "off", "0 h", ""), item("", "nessuna CI", "off", "0 h", "")}},
  };
  // SCOPED_TRACE puts the case name on any failure reported inside this loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> asked;
    // The run fetcher records every full name it is asked for and answers from the case's map. A
    // name that is not in the map gets std::nullopt, just as when gh fails.
    Beacon star = githubBeaconFrom(
        c.listing,
        [&](const std::string& fullName) -> std::optional<std::string> {
          asked.push_back(fullName);
          auto it = c.runs.find(fullName);
          return it == c.runs.end() ? std::nullopt : it->second;
        },
        now);
    EXPECT_EQ(star, (Beacon{"github", "GitHub", c.light, c.summary, c.items, ""}));
    // The run fetcher is called once for each item shown, which is once per recent repository. It
    // is never called when the listing itself was rejected.
    EXPECT_EQ(asked.size(), c.items.size());
  }
}

TEST(VercelBeacon, ReadsTheLatestDeploymentOfEachProjectFromTheTool) {
  testing::TempHome home;
  testing::FakeTool vercel(home.path() / "bin", "vercel");
  const double now = nowSeconds();
  json projects = {
      {"projects",
       {{{"name", "sito"},
         {"latestDeployments",
          {{{"readyState", "ERROR"},
            {"url", "sito-abc.vercel.app"},
            {"createdAt", (now - 3 * 3600) * 1000}}}}},
        {{"name", "app"},
         {"latestDeployments", {{{"readyState", "BUILDING"}, {"url", "app-def.vercel.app"}}}}}}}};
  vercel.answer(kProjects, projects.dump());
  EXPECT_EQ(vercelBeacon(vercel.path()),
            (Beacon{"vercel",
                    "Vercel",
                    Light::kBroken,
                    "1 deploy fallito",
                    {item("sito", "deploy error", "broken", "3 h", "https://sito-abc.vercel.app"),
                     item("app", "deploy building", "warn", "", "https://app-def.vercel.app")},
                    ""}));
  // The projects are read with a single api call and nothing else.
  EXPECT_EQ(vercel.calls(), (std::vector<std::string>{"api|/v9/projects?limit=20"}));
}

TEST(VercelBeacon, ReadsEveryListingForm) {
  const double now = 2'000'000'000;
  auto project = [](const char* name, json deployments) {
    return json{{"name", name}, {"latestDeployments", std::move(deployments)}};
  };
  // Each test deployment's url is its state followed by ".app", so the expected link shows which
  // entry it came from.
  auto deployment = [&](const char* state) {
    return json::array({{{"readyState", state}, {"url", std::string(state) + ".app"}}});
  };
  auto listing = [](json projects) { return json{{"projects", std::move(projects)}}.dump(); };
  // The summary for any output that is not an object holding a "projects" array made only of
  // objects.
  const std::string silent = "vercel non risponde: controlla `vercel whoami`";
  struct Case {
    const char* name;
    std::optional<std::string> output;
    Light light;
    std::string summary;
    std::vector<json> items;
  } cases[] = {
      {"tool failed", std::nullopt, Light::kOff, silent},
      {"printed nothing", "", Light::kOff, silent},
      {"printed text", "Error: not logged in", Light::kOff, silent},
      {"an array", "[]", Light::kOff, silent},
      {"projects missing", "{}", Light::kOff, silent},
      {"projects not an array", R"({"projects":{}})", Light::kOff, silent},
      {"a project not an object", R"({"projects":[{"name":"a"},1]})", Light::kOff, silent},
      {"no project", R"({"projects":[]})", Light::kOff, "nessun progetto su Vercel"},
      {"no deployment, odd shapes",
       listing({project("vuoto", json::array()),
                {{"name", 5}},
                project("x", "READY"),
                project("y", json::array({{{"readyState", 3}, {"createdAt", "ieri"}}}))}),
       Light::kOk,
       "4 progetti online",
       {item("vuoto", "deploy —", "off", "", ""), item("", "deploy —", "off", "", ""),
        item("x", "deploy —", "off", "", ""), item("y", "deploy —", "off", "", "")}},
      {"two failed",
       listing({project("a", deployment("ERROR")), project("b", deployment("CANCELED")),
                project("c", deployment("QUEUED"))}),
       Light::kBroken,
       "2 deploy falliti",
       {item("a", "deploy error", "broken", "", "https://ERROR.app"),
        item("b", "deploy canceled", "broken", "", "https://CANCELED.app"),
        item("c", "deploy queued", "warn", "", "https://QUEUED.app")}},
      {"building",
       listing({project("a", deployment("INITIALIZING")), project("b", deployment("READY"))}),
       Light::kWarn,
       "1 in costruzione",
       {item("a", "deploy initializing", "warn", "", "https://INITIALIZING.app"),
        item("b", "deploy ready", "ok", "", "https://READY.app")}},
      {"online, with dates and schemes",
       listing({project("a", json::array({{{"readyState", "READY"},
                                           {"url", "https://a.app"},
                                           {"createdAt", (now - 49 * 3600) * 1000}}})),
                project("b", json::array({{{"readyState", "READY"}, {"createdAt", 1e300}}}))}),
       Light::kOk,
       "2 progetti online",
       {item("a", "deploy ready", "ok", "da 2 giorni", "https://a.app"),
        item("b", "deploy ready", "ok", "", "")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vercelBeaconFrom(c.output, now),
              (Beacon{"vercel", "Vercel", c.light, c.summary, c.items, ""}));
  }
}

// A tool path of std::nullopt means the executable was not found. The beacon then says the tool is
// not installed and makes no call.
TEST(ToolBeacons, AMissingToolIsNamed) {
  EXPECT_EQ(githubBeacon(std::nullopt),
            (Beacon{"github", "GitHub", Light::kOff, "gh non è installato", {}, ""}));
  EXPECT_EQ(vercelBeacon(std::nullopt),
            (Beacon{"vercel", "Vercel", Light::kOff, "vercel non è installato", {}, ""}));
}

// A gh that hangs for 60 seconds is reported just like a vercel that fails: the same "non
// risponde" summary with the login hint.
TEST(ToolBeacons, AToolThatFailsOrOutlastsItsTimeIsSilent) {
  testing::TempHome home;
  testing::FakeTool gh(home.path() / "bin", "gh"), vercel(home.path() / "bin", "vercel");
  gh.hang(kRepositories, 60);
  vercel.fail(kProjects);
  EXPECT_EQ(githubBeacon(gh.path()).summary, "gh non risponde: controlla `gh auth status`");
  EXPECT_EQ(vercelBeacon(vercel.path()).summary, "vercel non risponde: controlla `vercel whoami`");
}

}  // namespace
}  // namespace zirta
