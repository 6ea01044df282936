/*
 * Tests the alert rules, the streak judgement and the follows from the outside. Cycles are
 * replayed one after another, and each result is passed back through its dumped JSON text, as if
 * the app had restarted between cycles. The `star` helper gives every beacon the id "api" and the
 * name "Api", so expected lines such as "Api: broken ora" follow from a light value plus " ora".
 * downTime and followedStars are checked against tables of inputs and expected results.
 */
#include "zirta/stars/star_watch.h"

#include <gtest/gtest.h>

namespace zirta {
namespace {

using nlohmann::json;

Beacon star(Light light, std::vector<BeaconItem> items = {}) {
  // The summary is the light's stored value followed by " ora", which is what the expected alert
  // lines end with.
  return {"api", "Api", light, std::string(lightValue(light)) + " ora", std::move(items), ""};
}

TEST(StarAlertRules, TakesOnlyWholeNumbersFromOneToFiveAndABooleanSwitch) {
  struct Case {
    json stored;
    StarAlertRules rules;
  } cases[] = {
      {json::object(), {1, 0, false}},
      {json{{"stelleSoglia", 3}, {"stelleRipresa", 2}, {"stelleAvvisaGuardare", true}},
       {3, 2, true}},
      {json{{"stelleSoglia", 0}, {"stelleRipresa", 6}}, {1, 0, false}},
      {json{{"stelleSoglia", 2.5}, {"stelleRipresa", "2"}, {"stelleAvvisaGuardare", 1}},
       {1, 0, false}},
      {json{{"stelleSoglia", 5.0}, {"stelleRipresa", -1}}, {5, 0, false}},
      {json::array({1, 2}), {1, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    StarAlertRules rules = starAlertRules(c.stored);
    EXPECT_EQ(rules.threshold, c.rules.threshold);
    EXPECT_EQ(rules.recovery, c.rules.recovery);
    EXPECT_EQ(rules.warnToo, c.rules.warnToo);
  }
}

// Cycles of one star ten minutes apart, each with what it announces.
TEST(JudgeStars, CountsCyclesInARowBeforeAnAlertAndAnnouncesTheStarBack) {
  struct Cycle {
    Light light;
    std::vector<std::string> broken, warn, back;
  };
  struct Case {
    const char* name;
    StarAlertRules rules;
    std::vector<Cycle> cycles;
  } cases[] = {
      {"the plain rules: at once, once, and nothing on recovery",
       {1, 0, false},
       {{Light::kBroken, {"Api: broken ora"}, {}, {}},
        {Light::kBroken, {}, {}, {}},
        {Light::kOk, {}, {}, {}},
        {Light::kOk, {}, {}, {}},
        {Light::kBroken, {"Api: broken ora"}, {}, {}}}},
      {"threshold 3: the third broken cycle in a row",
       {3, 0, false},
       {{Light::kBroken, {}, {}, {}},
        {Light::kBroken, {}, {}, {}},
        {Light::kBroken, {"Api: broken ora"}, {}, {}},
        {Light::kBroken, {}, {}, {}}}},
      {"threshold 3: a working cycle starts the count again",
       {3, 0, false},
       {{Light::kBroken, {}, {}, {}},
        {Light::kBroken, {}, {}, {}},
        {Light::kOk, {}, {}, {}},
        {Light::kBroken, {}, {}, {}},
        {Light::kBroken, {}, {}, {}},
        {Light::kBroken, {"Api: broken ora"}, {}, {}}}},
      {"recovery 2: back on the second ok cycle, down from the first broken to the first ok",
       {1, 2, false},
       {{Light::kBroken, {"Api: broken ora"}, {}, {}},
        {Light::kBroken, {}, {}, {}},
        {Light::kOk, {}, {}, {}},
        {Light::kOk, {}, {}, {"Api 20 min"}},
        {Light::kOk, {}, {}, {}}}},
      {"recovery 2: a warn cycle between the ok ones starts them again",
       {1, 2, false},
       {{Light::kBroken, {"Api: broken ora"}, {}, {}},
        {Light::kOk, {}, {}, {}},
        {Light::kWarn, {}, {}, {}},
        {Light::kOk, {}, {}, {}},
        {Light::kOk, {}, {}, {"Api 30 min"}}}},
      {"recovery never speaks of a star that was not announced",
       {3, 1, false},
       {{Light::kBroken, {}, {}, {}}, {Light::kOk, {}, {}, {}}}},
      {"warn alerts when asked, and broken after it is a new alert",
       {1, 0, true},
       {{Light::kWarn, {}, {"Api: warn ora"}, {}},
        {Light::kWarn, {}, {}, {}},
        {Light::kBroken, {"Api: broken ora"}, {}, {}}}},
      {"warn never alerts unless asked", {1, 0, false}, {{Light::kWarn, {}, {}, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<std::string> remembered;
    json streaks = json::object();
    // Cycles are 600 s apart, so the recovery case measures from cycle 1 (first broken) to cycle 3
    // (first ok): 1200 s, which reads as "20 min".
    double now = 1'800'000'000;
    for (size_t i = 0; i < c.cycles.size(); ++i) {
      SCOPED_TRACE("cycle " + std::to_string(i + 1));
      const Cycle& cycle = c.cycles[i];
      StarAlerts alerts = judgeStars({star(cycle.light)}, remembered, streaks, c.rules, now);
      EXPECT_EQ(alerts.brokenLines, cycle.broken);
      EXPECT_EQ(alerts.warnLines, cycle.warn);
      std::vector<std::string> back;
      for (const auto& [name, downFor] : alerts.recovered) back.push_back(name + " " + downFor);
      EXPECT_EQ(back, cycle.back);
      // Survives a restart: the next cycle sees only what was stored.
      remembered = alerts.current;
      // The dump and parse pass the streak values through stored text, the way the preference
      // store holds them.
      streaks = json::parse(alerts.streaks.dump());
      now += 600;
    }
  }
}

TEST(JudgeStars, KeepsThePlainKeysAndStoresNothingForStarsThatNeverAlerted) {
  // Only the first row is broken, so only it gives a key. It has no "stato", so its line ends
  // after the dash.
  Beacon rows = star(Light::kBroken, {json{{"titolo", "API"}, {"luce", "broken"}, {"link", "L"}},
                                      json{{"titolo", "Web"}, {"luce", "warn"}}});
  Beacon fine{"ok", "Ok", Light::kOk, "tutto funziona", {}, ""};
  StarAlerts alerts = judgeStars({rows, fine}, {}, json::object(), {}, 100);
  EXPECT_EQ(alerts.current, (std::set<std::string>{"api:API:L"}));
  EXPECT_EQ(alerts.brokenLines, (std::vector<std::string>{"Api: API — "}));
  // The ok star never alerted, so it has no stored streak.
  EXPECT_FALSE(alerts.streaks.contains("ok"));
  // Malformed streaks count as none.
  for (const json& odd : {json("x"), json{{"api", 3}}, json{{"api", {{"giu", "tre"}}}},
                          json{{"api", {{"avvisata", 9e9}}}}}) {
    SCOPED_TRACE(odd.dump());
    // With threshold 2, each malformed streak counts as none: the first broken cycle stores "giu"
    // 1 and gives no line.
    StarAlerts again = judgeStars({star(Light::kBroken)}, {}, odd, {2, 0, false}, 100);
    EXPECT_TRUE(again.brokenLines.empty());
    EXPECT_EQ(again.streaks["api"]["giu"], 1);
  }
}

TEST(FollowAlerts, AlertOnEveryChangeUntilTheStarWorksThenStop) {
  // "altra" never appears in a cycle, so it stays followed with its stored light throughout.
  std::vector<FollowedStar> followed = {{"api", ""}, {"altra", "broken"}};
  struct Cycle {
    Light light;
    std::vector<std::string> titles;
    size_t following;
  } cycles[] = {
      {Light::kBroken, {}, 2},  // the first cycle only records the light
      {Light::kBroken, {}, 2},
      {Light::kWarn, {"Api: da guardare"}, 2},
      {Light::kOff, {"Api: non raggiungibile"}, 2},
      {Light::kOk, {"Api è tornata a funzionare"}, 1},
      {Light::kBroken, {}, 1},  // no longer followed; "altra" is missing and kept
  };
  for (const Cycle& cycle : cycles) {
    std::vector<FollowAlert> alerts = followAlerts({star(cycle.light)}, followed);
    std::vector<std::string> titles;
    for (const FollowAlert& a : alerts) titles.push_back(a.title);
    EXPECT_EQ(titles, cycle.titles);
    EXPECT_EQ(followed.size(), cycle.following);
    // Round-trips the follows through stored JSON text before each cycle, as the app stores them.
    followed = followedStars(json::parse(followedStarsValue(followed).dump()));
  }
  EXPECT_EQ(followed, (std::vector<FollowedStar>{{"altra", "broken"}}));
}

TEST(FollowedStars, ReadsEachIdOnceAndNothingElse) {
  json stored =
      json::array({json{{"id", "a"}, {"luce", "warn"}}, json{{"id", "a"}},
                   json{{"id", "b"}, {"luce", "viola"}}, json{{"id", 3}}, "c", json{{"id", ""}}});
  // Keeps the first "a" and drops the second. "viola" is not a light, so "b" gets "". An id of 3,
  // a bare string and an empty id are all left out.
  EXPECT_EQ(followedStars(stored), (std::vector<FollowedStar>{{"a", "warn"}, {"b", ""}}));
  // An object, not an array, gives no follows.
  EXPECT_TRUE(followedStars(json{{"id", "a"}}).empty());
}

TEST(DownTime, SaysMinutesHoursAndDays) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {{-5, "0 min"},
               {29, "0 min"},
               {40 * 60, "40 min"},
               {3600, "1 h"},
               {2 * 3600 + 10 * 60, "2 h 10 min"},
               {86400, "1 giorno"},
               {3 * 86400 + 2 * 3600 + 59, "3 giorni 2 h"},
               {1e300, "11574 giorni 1 h"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(downTime(c.seconds), c.text);
  }
}

}  // namespace
}  // namespace zirta
