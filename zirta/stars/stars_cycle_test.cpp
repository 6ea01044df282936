/*
 * Tests the stars cycle on a real temporary home. It covers the project-check cache and its hour
 * limit, the stored form of a check, starsFor merging loopback feeds with checks, stars over the
 * home's Claude file, and alertBrokenStars. StarsHome gives each test fake gh and vercel tools and
 * settings that send alerts to a Unix socket listener, whose received alerts the tests count and
 * compare. Each test reads the preference store back to see what a call cached or remembered.
 */
#include "zirta/stars/stars_cycle.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/fake_tool.h"
#include "testing/loopback_server.h"
#include "testing/temp_home.h"
#include "testing/unix_listener.h"
#include "zirta/platform/files.h"
#include "zirta/platform/preferences.h"
#include "zirta/tides/notify.h"

namespace zirta {
namespace {

using nlohmann::json;
using testing::FakeTool;
using testing::LoopbackServer;
using testing::Reply;
using testing::Request;

// The arguments the fake vercel tool is told to answer; kReadyProject lists one ready project,
// which the vercel check reports as "1 progetti online".
const std::vector<std::string> kProjects = {"api", "/v9/projects?limit=20"};
const std::string kReadyProject =
    R"({"projects":[{"name":"sito","latestDeployments":[{"readyState":"READY","url":"s.app"}]}]})";

// A home with a short path, so that Trelvo's socket path fits a socket address, Trelvo listening
// there, fake gh and vercel tools in it, and settings that send alerts to Trelvo.
class StarsHome {
 public:
  // mkdtemp fills in the X's in place and the test aborts if no directory can be made. The
  // listener is bound before any tool is placed, so an alert from the first call already has
  // somewhere to go.
  StarsHome() {
    std::string pattern = "/tmp/zs-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    listener_.emplace(trelvoSocketPath(path_));
    gh_.emplace(path_ / "bin", "gh");
    vercel_.emplace(path_ / "bin", "vercel");
    settings_.alerts = AlertTarget::kTrelvo;
  }
  // The listener is closed before the directory that holds its socket file is removed.
  ~StarsHome() {
    listener_.reset();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  // Each call builds new Preferences over the same path, so what a context writes is what store()
  // reads back.
  StarContext context() const {
    StarContext c;
    c.home = path_;
    c.store = platform::Preferences(path_);
    c.gh = gh_->path();
    c.vercel = vercel_->path();
    return c;
  }
  platform::Preferences store() const { return platform::Preferences(path_); }
  FakeTool& gh() { return *gh_; }
  FakeTool& vercel() { return *vercel_; }
  const Settings& settings() const { return settings_; }

  // The title and body of every alert Trelvo got, waiting up to `seconds` for `count` of them.
  std::vector<std::pair<std::string, std::string>> alerts(size_t count, double seconds) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& bytes : listener_->waitFor(count, seconds)) {
      out.push_back(testing::trelvoAlert(bytes));
    }
    return out;
  }

 private:
  std::filesystem::path path_;
  std::optional<testing::UnixListener> listener_;
  std::optional<FakeTool> gh_, vercel_;
  Settings settings_;
};

// With now at 2e9 and a lifetime of 3600 s: 59 minutes (age 3540) is used, and so is age 0. At 60
// minutes the age of 3600 is not below the limit, and an entry from the future has a negative age,
// so both are recomputed. A light in upper case, a moment given as text, a null light or a
// non-object entry also count as no entry.
TEST(CachedProjectCheck, UsesAnEntryYoungerThanAnHourAndRecomputesAnyOther) {
  const double now = 2'000'000'000;
  json stored = {{"luce", "warn"},
                 {"riassunto", "2 in costruzione"},
                 {"voci", {{{"titolo", "app"}, {"stato", "deploy building"}}}}};
  auto entry = [&](json t, json luce) {
    json e = stored;
    e["t"] = std::move(t);
    e["luce"] = std::move(luce);
    return e;
  };
  struct Case {
    const char* name;
    json entry;
    bool used;
  } cases[] = {
      {"59 minutes old", entry(now - 59 * 60, "warn"), true},
      {"just made", entry(now, "warn"), true},
      {"60 minutes old", entry(now - 60 * 60, "warn"), false},
      {"from the future", entry(now + 60, "warn"), false},
      {"light in the wrong case", entry(now - 60, "OK"), false},
      {"moment as text", entry(std::to_string(now - 60), "warn"), false},
      {"light missing", entry(now - 60, nullptr), false},
      {"not an object", json::array({stored}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StarsHome home;
    // The fake vercel's answer gives recomputed checks a known summary.
    home.vercel().answer(kProjects, kReadyProject);
    ASSERT_TRUE(home.store().set("progetto-vercel", c.entry));

    std::optional<Beacon> check = cachedProjectCheck("vercel", home.context(), now);
    ASSERT_TRUE(check);
    // A used entry runs no tool and leaves the stored entry as it was. Any other is replaced by
    // the recomputed check stored at the same now.
    if (c.used) {
      EXPECT_EQ(*check, (Beacon{"vercel",
                                "vercel",
                                Light::kWarn,
                                "2 in costruzione",
                                {json{{"titolo", "app"}, {"stato", "deploy building"}}},
                                ""}));
      EXPECT_TRUE(home.vercel().calls().empty());
      EXPECT_EQ(home.store().get("progetto-vercel"), c.entry);
    } else {
      EXPECT_EQ(check->summary, "1 progetti online");
      EXPECT_EQ(home.vercel().calls().size(), 1u);
      EXPECT_EQ(home.store().get("progetto-vercel"), projectCheckEntry(*check, now));
    }
  }
}

// With no gh path the github check is still computed, as an off light saying gh is missing, and it
// is cached like any other.
TEST(CachedProjectCheck, CachesEveryComputedCheckAndNothingWithoutOne) {
  const double now = 2'000'000'000;
  StarsHome home;
  StarContext context = home.context();
  context.gh = std::nullopt;
  EXPECT_EQ(cachedProjectCheck("github", context, now)->summary, "gh non è installato");
  EXPECT_EQ(home.store().get("progetto-github")->at("luce"), "off");

  // stripe has no tool and no account check, so nothing is returned and nothing is stored.
  EXPECT_EQ(cachedProjectCheck("stripe", context, now), std::nullopt);
  EXPECT_EQ(home.store().get("progetto-stripe"), std::nullopt);

  // An account's check comes first, for the tools' services too.
  context.accountCheck = [](const std::string& id) -> std::optional<Beacon> {
    // The account check answers for netlify, which has no tool, and for vercel, which shows that
    // it takes precedence over the vercel tool.
    if (id != "netlify" && id != "vercel") return std::nullopt;
    return Beacon{id, id, Light::kOk, "3 progetti online", {}, "", json{{"testo", "3"}}};
  };
  EXPECT_EQ(cachedProjectCheck("netlify", context, now)->summary, "3 progetti online");
  EXPECT_EQ(cachedProjectCheck("vercel", context, now)->summary, "3 progetti online");
  EXPECT_TRUE(home.vercel().calls().empty());
  // The account check's metric is stored with the cached entry.
  EXPECT_EQ(home.store().get("progetto-netlify")->at("metrica"), (json{{"testo", "3"}}));
}

// Item values become text: 12 as "12", 1.5 as "1.5", true as "1". Null, list and object values are
// dropped, and a non-object item becomes an empty object. The metric keeps text and numbers but
// drops the boolean and the list. The link is not stored at all.
TEST(ProjectCheckEntry, KeepsTextsOfItemsAndMetricAndReadsBack) {
  Beacon beacon{"sentry",
                "Sentry",
                Light::kBroken,
                "12 errori",
                {json{{"titolo", "api"},
                      {"n", 12},
                      {"x", 1.5},
                      {"ok", true},
                      {"no", nullptr},
                      {"list", {1}},
                      {"obj", json::object()}},
                 json("not an object")},
                "https://ignored",
                json{{"etichetta", "errori"}, {"ritmo", 0.5}, {"flag", false}, {"list", {1}}}};
  json entry = projectCheckEntry(beacon, 1000);
  EXPECT_EQ(
      entry,
      (json{{"t", 1000},
            {"luce", "broken"},
            {"riassunto", "12 errori"},
            {"voci", {{{"titolo", "api"}, {"n", "12"}, {"x", "1.5"}, {"ok", "1"}}, json::object()}},
            {"metrica", {{"etichetta", "errori"}, {"ritmo", 0.5}}}}));
  EXPECT_FALSE(projectCheckEntry(Beacon{"a", "a", Light::kOk, "", {}, ""}, 1).contains("metrica"));

  // 3599 seconds later the entry is still fresh. The name reads back as the id and the link as
  // empty, since neither is stored.
  std::optional<Beacon> back = freshProjectCheck(entry, "sentry", 1000 + 3599);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->json(), (json{{"id", "sentry"},
                                {"nome", "sentry"},
                                {"luce", "broken"},
                                {"riassunto", "12 errori"},
                                {"voci", entry["voci"]},
                                {"link", ""},
                                {"metrica", entry["metrica"]}}));
  // A "voci" that is not an array gives a beacon with no rows.
  EXPECT_EQ(freshProjectCheck(json{{"t", 1000}, {"luce", "ok"}, {"voci", "x"}}, "a", 1000)->items,
            std::vector<BeaconItem>{});
}

// Each reply takes 0.3 s and a target starting with "/down" reports a major outage. github's
// cached broken check wins over its ok feed. vercel's feed is broken and its tool adds one project
// row. stripe's refused feed gives off, and huggingface has no status feed, so it is quiet.
TEST(StarsFor, MergesEachFeedWithItsProjectCheckInOrder) {
  LoopbackServer server(
      [](const Request& r) {
        if (r.target.starts_with("/down")) {
          return Reply{200, R"({"status":{"indicator":"major"}})", 0.3};
        }
        return Reply{200, R"({"status":{"indicator":"none"}})", 0.3};
      },
      testing::Serving::kConcurrently);
  StarsHome home;
  home.vercel().answer(kProjects, kReadyProject);
  StarContext context = home.context();
  context.gh = std::nullopt;
  const double now = nowSeconds();
  ASSERT_TRUE(home.store().set(
      "progetto-github",
      projectCheckEntry(Beacon{"github", "github", Light::kBroken, "1 CI rotta", {}, ""},
                        now - 60)));
  std::vector<Service> services;
  for (const char* id : {"claude", "github", "vercel", "stripe", "huggingface"}) {
    auto found = std::find_if(catalog().begin(), catalog().end(),
                              [&](const Service& s) { return s.id == id; });
    ASSERT_NE(found, catalog().end()) << id;
    services.push_back(*found);
  }
  services = feedOverrides(services, json{{"claude", server.root() + "/ok"},
                                          {"github", server.root() + "/ok"},
                                          {"vercel", server.root() + "/down"},
                                          {"stripe", testing::refusingBase()}});
  std::vector<Beacon> beacons = starsFor(services, context);
  std::vector<std::string> lines;
  for (const Beacon& b : beacons) {
    lines.push_back(b.id + " " + std::string(lightValue(b.light)) + " " + b.summary);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "claude ok tutto funziona",
                       "github broken 1 CI rotta",
                       "vercel broken guasto in corso",
                       "stripe off pagina di stato non raggiungibile",
                       "huggingface quiet nessuna pagina di stato da leggere",
                   }));
  EXPECT_EQ(beacons[2].items.size(), 1u);  // the project's row
  // stripe gets no project check, so nothing is cached for it.
  EXPECT_EQ(home.store().get("progetto-stripe"), std::nullopt);
  // Only claude, github and vercel reach the server: stripe's base refuses connections.
  EXPECT_EQ(server.requests().size(), 3u);
}

// The Stripe MCP server in the home's .claude.json brings stripe into the sky, and extraStars adds
// the third star, which is quiet. The stripe feed is read from the mirror while its link stays the
// catalog's status page.
TEST(Stars, ShowsTheHomesServicesWithTheirMirroredFeeds) {
  LoopbackServer server([](const Request&) { return Reply{200, R"({"UptimeStatus":"up"})"}; });
  StarsHome home;
  ASSERT_TRUE(home.store().set(kFeedSourcesKey, json{{"claude", testing::refusingBase()},
                                                     {"stripe", server.root() + "/stripe"}}));
  platform::writeFileAtomically(home.context().home / ".claude.json",
                                R"({"mcpServers":{"Stripe":{}}})");
  Settings settings;
  settings.extraStars = {"telegram"};
  std::vector<Beacon> beacons = stars(settings, home.context());
  ASSERT_EQ(beacons.size(), 3u);
  EXPECT_EQ(beacons[0].summary, "pagina di stato non raggiungibile");
  EXPECT_EQ(beacons[1].id, "stripe");
  EXPECT_EQ(beacons[1].summary, "tutto funziona");
  EXPECT_EQ(beacons[1].link, "https://status.stripe.com");
  EXPECT_EQ(beacons[2].light, Light::kQuiet);
  EXPECT_EQ(server.requests().at(0).target, "/stripe");
}

// Names are "N" plus the id, so alert lines can be told apart from remembered keys.
Beacon broken(const std::string& id, std::vector<json> rows = {}) {
  return Beacon{id, "N" + id, Light::kBroken, "guasto in corso", std::move(rows), ""};
}

// Remembered keys come out as "id:title:link" for a broken row (e.g. "a:r1:L") and "id:stato" for
// a broken star without broken rows.
json brokenRow(const std::string& title) {
  return {{"titolo", title}, {"stato", "giù"}, {"luce", "broken"}, {"link", "L"}};
}

// Rows with a warn light are not announced, and neither are broken rows of a star whose own light
// is ok. Four new rows give the title "4 stelle rosse" but only three body lines. A known row is
// not announced again, only the new one.
TEST(AlertBrokenStars, AnnouncesOnlyWhatNewlyBroke) {
  Beacon fine{"ok", "Nok", Light::kOk, "tutto funziona", {brokenRow("ignorata")}, ""};
  Beacon warnRows = broken("w", {json{{"titolo", "lento"}, {"luce", "warn"}}});
  struct Cycle {
    std::vector<Beacon> beacons;
    std::vector<std::pair<std::string, std::string>> alert;  // empty: none
    std::set<std::string> remembered;
  };
  struct Case {
    const char* name;
    std::vector<Cycle> cycles;
  } cases[] = {
      {"two broken rows and a broken star without any",
       {{{broken("a", {brokenRow("r1"), json{{"titolo", "x"}, {"luce", "warn"}}, brokenRow("r2")}),
          warnRows, fine},
         {{"3 stelle rosse", "Na: r1 — giù\nNa: r2 — giù\nNw: guasto in corso"}},
         {"a:r1:L", "a:r2:L", "w:stato"}}}},
      {"broken twice, fixed, broken again",
       {{{broken("a")}, {{"Una stella è rossa", "Na: guasto in corso"}}, {"a:stato"}},
        {{broken("a")}, {}, {"a:stato"}},
        {{fine}, {}, {}},
        {{broken("a")}, {{"Una stella è rossa", "Na: guasto in corso"}}, {"a:stato"}}}},
      {"four new rows, three in the body",
       {{{broken("a", {brokenRow("1"), brokenRow("2"), brokenRow("3"), brokenRow("4")})},
         {{"4 stelle rosse", "Na: 1 — giù\nNa: 2 — giù\nNa: 3 — giù"}},
         {"a:1:L", "a:2:L", "a:3:L", "a:4:L"}}}},
      {"one more row in an announced star",
       {{{broken("a", {brokenRow("1")})}, {{"Una stella è rossa", "Na: 1 — giù"}}, {"a:1:L"}},
        {{broken("a", {brokenRow("1"), brokenRow("2")})},
         {{"Una stella è rossa", "Na: 2 — giù"}},
         {"a:1:L", "a:2:L"}}}},
      {"nothing broken clears the memory", {{{fine}, {}, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StarsHome home;
    // Memory is seeded with a stale key and a number. The number is ignored, and the stale key is
    // gone after the first cycle because the remembered set is replaced by what is broken now.
    ASSERT_TRUE(home.store().set(kStarAlertsKey, json::array({"vecchia:stato", 3})));
    size_t expected = 0;
    for (size_t i = 0; i < c.cycles.size(); ++i) {
      SCOPED_TRACE("cycle " + std::to_string(i + 1));
      const Cycle& cycle = c.cycles[i];
      alertBrokenStars(cycle.beacons, home.settings(), home.context());
      expected += cycle.alert.size();
      // Without an alert, waiting for one more shows that none came.
      auto alerts = cycle.alert.empty() ? home.alerts(expected + 1, 0.3) : home.alerts(expected, 5);
      ASSERT_EQ(alerts.size(), expected);
      if (!cycle.alert.empty()) {
        // Each cycle checks only the latest alert against its single expected alert.
        EXPECT_EQ(alerts.back(), cycle.alert.front());
      }
      EXPECT_EQ(rememberedAlerts(*home.store().get(kStarAlertsKey)), cycle.remembered);
    }
  }
}

// The stored rules, the streaks and a followed star, through the store and Trelvo, cycle by
// cycle as the agent runs them (each cycle reads back what the last one stored).
TEST(AlertBrokenStars, FollowsTheStoredRulesAndTheFollowedStars) {
  // With stelleSoglia at 3, "a" is announced only on its third broken cycle. With stelleRipresa at
  // 2, its return is announced after the second ok cycle. Following b alerts on its change to
  // warn, then announces b back and unfollows it. After that b's new breakage stays silent for the
  // two cycles that follow.
  StarsHome home;
  ASSERT_TRUE(home.store().update(json{{"stelleSoglia", 3},
                                       {"stelleRipresa", 2},
                                       {"stelleSeguite", json::array({json{{"id", "b"}}})}}));
  Beacon fineA{"a", "Na", Light::kOk, "tutto funziona", {}, ""};
  Beacon warnB{"b", "Nb", Light::kWarn, "qualche rallentamento", {}, ""};
  Beacon fineB{"b", "Nb", Light::kOk, "tutto funziona", {}, ""};
  struct Cycle {
    std::vector<Beacon> beacons;
    std::vector<std::pair<std::string, std::string>> alerts;
  } cycles[] = {
      {{broken("a"), broken("b")}, {}},
      {{broken("a"), warnB}, {{"Nb: da guardare", "qualche rallentamento"}}},
      {{broken("a"), warnB}, {{"Una stella è rossa", "Na: guasto in corso"}}},
      {{fineA, fineB}, {{"Nb è tornata a funzionare", "Non la seguo più."}}},
      {{fineA, broken("b")}, {{"Na è tornata a funzionare", "dopo 0 min"}}},
      {{fineA, broken("b")}, {}},
  };
  size_t expected = 0;
  for (size_t i = 0; i < std::size(cycles); ++i) {
    SCOPED_TRACE("cycle " + std::to_string(i + 1));
    alertBrokenStars(cycles[i].beacons, home.settings(), home.context());
    expected += cycles[i].alerts.size();
    auto alerts =
        cycles[i].alerts.empty() ? home.alerts(expected + 1, 0.3) : home.alerts(expected, 5);
    ASSERT_EQ(alerts.size(), expected);
    // The alerts this cycle added are the last ones received.
    std::vector<std::pair<std::string, std::string>> last(alerts.end() - cycles[i].alerts.size(),
                                                          alerts.end());
    EXPECT_EQ(last, cycles[i].alerts);
  }
  // Once the last followed star is dropped, the key is erased rather than stored empty.
  EXPECT_FALSE(home.store().get("stelleSeguite").has_value());
  EXPECT_EQ(rememberedAlerts(*home.store().get(kStarAlertsKey)), std::set<std::string>{});
}

// Duplicates collapse and non-text elements are skipped; an object or a bare string gives an empty
// set.
TEST(RememberedAlerts, ReadsOnlyTextsOfAnArray) {
  EXPECT_EQ(rememberedAlerts(json::array({"a", 1, "b", nullptr, "a"})),
            (std::set<std::string>{"a", "b"}));
  EXPECT_TRUE(rememberedAlerts(json{{"a", "b"}}).empty());
  EXPECT_TRUE(rememberedAlerts(json("a")).empty());
}

}  // namespace
}  // namespace zirta
