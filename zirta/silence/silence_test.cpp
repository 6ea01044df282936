/*
 * Tests the schedule, applySilence's switching and bookkeeping through the shortcuts switch, and
 * the reading of the state file, each in a temporary home. Times are built from local dates with
 * localTime, so the window edges hold in any time zone. SilenceHome bundles a FakeShortcuts tool,
 * whose calls read back as "run|name" strings, a preference store on the same home and a context
 * pointing at both. Every call passes `now` explicitly, so stored failure times and intervals
 * compare exactly.
 */
#include "zirta/silence/silence.h"

#include <gtest/gtest.h>

#include <ctime>

#include "testing/fake_shortcuts.h"
#include "testing/temp_home.h"
#include "zirta/core/json_text.h"
#include "zirta/platform/preferences.h"

namespace zirta {
namespace {

// Seconds since 1970 of a local date and time. 5 January 2026 is a Monday.
double localTime(int day, int hour, int minute, int month = 1, int year = 2026) {
  tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  // tm_isdst -1 lets mktime decide daylight saving, so the given wall-clock time is kept in summer
  // and winter alike.
  parts.tm_isdst = -1;
  return static_cast<double>(mktime(&parts));
}

// Minutes since midnight: the window is [08:00, 19:00).
Settings silenceSettings() {
  Settings s;
  s.silence = true;
  s.morning = 480;   // 08:00
  s.evening = 1140;  // 19:00
  return s;
}

// A home with a stand-in `shortcuts` tool.
struct SilenceHome {
  testing::TempHome home;
  testing::FakeShortcuts tool{home.path() / "tool"};
  platform::Preferences store{home.path()};
  SilenceContext context{home.path(), tool.path(), SilenceSwitch::kShortcuts};

  json intervals() const { return store.get(kSilenceIntervalsKey).value_or(json()); }
};

// The edges are 07:59 (479, outside), 08:00 (480, inside), 18:59 (1139, inside) and 19:00 (1140,
// outside). Since the 5th is a Monday, the 9th is a Friday, the 10th a Saturday and the 11th a
// Sunday. A suspendedFor of -1 ends the suspension one second before `now`, so it no longer holds.
TEST(SilenceWanted, FollowsTheDailyWindowTheWeekdaysAndTheSuspension) {
  struct Case {
    const char* name;
    double now;
    bool weekdaysOnly;
    bool enabled;
    std::optional<double> suspendedFor;  // seconds after now
    bool expected;
  } cases[] = {
      {"07:59", localTime(5, 7, 59), true, true, {}, false},
      {"08:00", localTime(5, 8, 0), true, true, {}, true},
      {"18:59", localTime(5, 18, 59), true, true, {}, true},
      {"19:00", localTime(5, 19, 0), true, true, {}, false},
      {"Friday noon", localTime(9, 12, 0), true, true, {}, true},
      {"Saturday noon, weekdays only", localTime(10, 12, 0), true, true, {}, false},
      {"Sunday noon, weekdays only", localTime(11, 12, 0), true, true, {}, false},
      {"Sunday noon, every day", localTime(11, 12, 0), false, true, {}, true},
      {"feature off", localTime(5, 12, 0), true, false, {}, false},
      {"suspended for an hour", localTime(5, 12, 0), true, true, 3600, false},
      {"suspension over", localTime(5, 12, 0), true, true, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempHome home;
    platform::Preferences store(home.path());
    if (c.suspendedFor) {
      EXPECT_TRUE(store.set(kSilenceSuspendedKey, c.now + *c.suspendedFor));
    }
    Settings s = silenceSettings();
    s.silenceWeekdays = c.weekdaysOnly;
    s.silence = c.enabled;
    EXPECT_EQ(silenceWanted(s, c.now, store), c.expected);
  }
}

// With morning 1140 and evening 480, no minute m satisfies 1140 ≤ m < 480; the test checks half
// past every hour.
TEST(SilenceWanted, NeverWhenTheEveningIsNotAfterTheMorning) {
  testing::TempHome home;
  Settings s = silenceSettings();
  s.silenceWeekdays = false;
  s.morning = 1140;
  s.evening = 480;
  for (int hour = 0; hour < 24; ++hour) {
    EXPECT_FALSE(silenceWanted(s, localTime(5, hour, 30), platform::Preferences(home.path())));
  }
}

// A repeated call in the same state runs nothing. The switch-on records [on, 0]; 19:00 is outside
// the window, so that call runs the off shortcut and closes the interval at `off`.
TEST(ApplySilence, SwitchesOnAndOffOnceAndRecordsTheInterval) {
  SilenceHome h;
  const Settings s = silenceSettings();
  const double on = localTime(5, 8, 2);
  EXPECT_EQ(applySilence(s, false, h.context, on), "acceso");
  EXPECT_EQ(applySilence(s, false, h.context, on + 120), "acceso");  // already applied
  EXPECT_EQ(h.tool.calls(), std::vector<std::string>{"run|Orlea · silenzio"});
  EXPECT_EQ(h.store.get(kSilenceAppliedKey), json(true));
  EXPECT_EQ(h.intervals(), json::array({json::array({on, 0})}));

  const double off = localTime(5, 19, 0);
  EXPECT_EQ(applySilence(s, false, h.context, off), "spento");
  EXPECT_EQ(applySilence(s, false, h.context, off + 120), "spento");
  EXPECT_EQ(h.tool.calls(),
            (std::vector<std::string>{"run|Orlea · silenzio", "run|Orlea · fine del silenzio"}));
  EXPECT_EQ(h.store.get(kSilenceAppliedKey), json(false));
  EXPECT_EQ(h.intervals(), json::array({json::array({on, off})}));
}

// A failure at 09:00 records that time. At +1799 s the 1800 s delay still holds, so nothing runs.
// A forced call at +60 runs and moves the failure time to 09:01. At +60 + 1800 the difference is
// exactly the delay, which is no longer less than it, so the switch runs, succeeds and clears the
// failure.
TEST(ApplySilence, RetriesAFailedSwitchAfterHalfAnHourOrAtOnceWhenForced) {
  SilenceHome h;
  const Settings s = silenceSettings();
  const double nine = localTime(5, 9, 0);
  h.tool.failRuns(true);
  EXPECT_EQ(applySilence(s, false, h.context, nine), "scorciatoie mancanti");
  EXPECT_EQ(h.store.get(kSilenceFailedKey), json(nine));
  EXPECT_EQ(applySilence(s, false, h.context, nine + 1799), "scorciatoie mancanti");
  EXPECT_EQ(h.tool.calls("run").size(), 1u);
  EXPECT_EQ(applySilence(s, true, h.context, nine + 60), "scorciatoie mancanti");
  EXPECT_EQ(h.tool.calls("run").size(), 2u);
  EXPECT_EQ(h.store.get(kSilenceFailedKey), json(nine + 60));

  h.tool.failRuns(false);
  EXPECT_EQ(applySilence(s, false, h.context, nine + 60 + 1800), "acceso");
  EXPECT_EQ(h.tool.calls("run").size(), 3u);
  EXPECT_FALSE(h.store.get(kSilenceFailedKey));
  EXPECT_FALSE(h.store.get(kSilenceIntervalsKey)->empty());
}

// Whether the tool is missing or failing, a forced switch leaves only the failure time in the
// store; no applied state or interval is written.
TEST(ApplySilence, FailuresChangeNothingButTheFailureTime) {
  // A missing tool, as on every platform without Shortcuts, and a tool that fails.
  for (bool missingTool : {true, false}) {
    SCOPED_TRACE(missingTool ? "missing tool" : "failing tool");
    SilenceHome h;
    h.tool.failRuns(true);
    SilenceContext context = h.context;
    if (missingTool) context.shortcutsTool = (h.home.path() / "nessuno").string();
    const double now = localTime(5, 10, 0);
    EXPECT_EQ(applySilence(silenceSettings(), true, context, now), "scorciatoie mancanti");
    EXPECT_EQ(h.store.all(), json({{kSilenceFailedKey, now}}));
  }
}

// With nothing applied, the feature being off returns off even when forced, and nothing runs. Once
// an applied-on state with an open interval is stored, one off run closes that interval at `now`.
TEST(ApplySilence, WithTheFeatureOffSwitchesOffOnlyASilenceLeftOn) {
  SilenceHome h;
  Settings s = silenceSettings();
  s.silence = false;
  const double now = localTime(5, 10, 0);
  EXPECT_EQ(applySilence(s, false, h.context, now), "spento");
  EXPECT_EQ(applySilence(s, true, h.context, now), "spento");
  EXPECT_TRUE(h.tool.calls().empty());

  EXPECT_TRUE(h.store.set(kSilenceAppliedKey, true));
  EXPECT_TRUE(h.store.set(kSilenceIntervalsKey, json::array({json::array({now - 600, 0})})));
  EXPECT_EQ(applySilence(s, false, h.context, now), "spento");
  EXPECT_EQ(h.tool.calls(), std::vector<std::string>{"run|Orlea · fine del silenzio"});
  EXPECT_EQ(h.store.get(kSilenceAppliedKey), json(false));
  EXPECT_EQ(h.intervals(), json::array({json::array({now - 600, now})}));
}

// During the suspension, silenceWanted is false, so the forced call runs the off shortcut and
// closes the interval at now + 60.
TEST(ApplySilence, ASuspensionSwitchesTheSilenceOffWhenForced) {
  SilenceHome h;
  const Settings s = silenceSettings();
  const double now = localTime(5, 10, 0);
  ASSERT_EQ(applySilence(s, false, h.context, now), "acceso");
  EXPECT_TRUE(h.store.set(kSilenceSuspendedKey, now + 60 + 3600));
  EXPECT_EQ(applySilence(s, true, h.context, now + 60), "spento");
  EXPECT_EQ(h.tool.calls().back(), "run|Orlea · fine del silenzio");
  EXPECT_EQ(h.intervals(), json::array({json::array({now, now + 60})}));
}

// Each forced switch-on appends its own interval. now + 20 + 9 h is 19:00:20, outside the window,
// so the off switch closes only the last interval and the first keeps its end of 0.
TEST(ApplySilence, ForcedSwitchesOpenAnIntervalEachAndCloseOnlyTheLast) {
  SilenceHome h;
  Settings s = silenceSettings();
  const double now = localTime(5, 10, 0);
  EXPECT_EQ(applySilence(s, true, h.context, now), "acceso");
  EXPECT_EQ(applySilence(s, true, h.context, now + 10), "acceso");
  EXPECT_EQ(applySilence(s, true, h.context, now + 20 + 9 * 3600), "spento");
  EXPECT_EQ(h.intervals(),
            json::array({json::array({now, 0}), json::array({now + 10, now + 20 + 9 * 3600})}));
}

// 200 stored plus 1 new makes 201, so the oldest pair [0, 1] is dropped and [1, 2] comes first.
TEST(ApplySilence, KeepsTheNewestTwoHundredIntervalsAndLeavesShortOnesAlone) {
  SilenceHome h;
  const double now = localTime(5, 10, 0);
  json old = json::array();
  for (int i = 0; i < 200; ++i) old.push_back(json::array({i, i + 1}));
  EXPECT_TRUE(h.store.set(kSilenceIntervalsKey, old));
  ASSERT_EQ(applySilence(silenceSettings(), true, h.context, now), "acceso");
  json kept = h.intervals();
  ASSERT_EQ(kept.size(), 200u);
  EXPECT_EQ(kept.front(), json::array({1, 2}));
  EXPECT_EQ(kept.back(), json::array({now, 0}));

  // Switching off never touches an entry that is not a pair.
  EXPECT_TRUE(h.store.set(kSilenceIntervalsKey, json::array({json::array({now})})));
  // Applied is true from the call above and 20:00 is outside the window, so the off shortcut runs,
  // but the one-element entry is left as it is.
  ASSERT_EQ(applySilence(silenceSettings(), true, h.context, localTime(5, 20, 0)), "spento");
  EXPECT_EQ(h.intervals(), json::array({json::array({now})}));
}

// Errors of shape up to the data entries give nothing, while a missing or non-array records field
// gives false. Only the first entry's records are read.
TEST(DoNotDisturbOn, ReadsTheFirstRecordOfTheStateFile) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::optional<bool> expected;
  } cases[] = {
      {"no file", std::nullopt, std::nullopt},
      {"not JSON", "{nope", std::nullopt},
      {"not an object", "[1]", std::nullopt},
      {"no data", R"({"x": 1})", std::nullopt},
      {"data not an array", R"({"data": {}})", std::nullopt},
      {"empty data", R"({"data": []})", std::nullopt},
      {"data of non-objects", R"({"data": [1]})", std::nullopt},
      {"an active focus", R"({"data": [{"storeAssertionRecords": [{"a": 1}]}]})", true},
      {"no active focus", R"({"data": [{"storeAssertionRecords": []}]})", false},
      {"records missing", R"({"data": [{}]})", false},
      {"records not an array", R"({"data": [{"storeAssertionRecords": 3}]})", false},
      {"only the first record counts",
       R"({"data": [{"storeAssertionRecords": []}, {"storeAssertionRecords": [1]}]})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempHome home;
    // Writes the file at the path that doNotDisturbOn reads under the home; the "no file" case
    // writes nothing.
    if (c.file) home.write("Library/DoNotDisturb/DB/Assertions.json", *c.file);
    EXPECT_EQ(doNotDisturbOn(home.path()), c.expected);
  }
}

}  // namespace
}  // namespace zirta
