/*
 * Tests the tide schedule through its public calls. Each scenario gets a fresh temporary home and
 * preference store, then walks its steps in order: a step may first mark a tide sent with
 * markTideSent, then asks dueTide and tideSoon at that local moment. Steps of one scenario share
 * the store, so a mark changes what every later step of that scenario sees, and the order of the
 * steps is part of what is checked. Two further tests check the key and value a mark stores, and
 * the order in which tides lists the enabled tides.
 */
#include "zirta/tides/tide_schedule.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

#include "testing/temp_home.h"
#include "zirta/core/time_forms.h"
#include "zirta/platform/preferences.h"

namespace zirta {
namespace {

// Seconds since 1970 of a local date and time in December 2026 (whatever the time zone).
double local(int day, int hour, int minute) {
  // Zero-initialised so unset fields carry no garbage into mktime. tm_mon counts from 0, so 11 is
  // December. tm_isdst -1 lets mktime decide daylight saving, so the result is local time and the
  // expectations hold in any zone.
  tm parts{};
  parts.tm_year = 2026 - 1900;
  parts.tm_mon = 11;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_isdst = -1;
  return static_cast<double>(mktime(&parts));
}

// A nullopt switches the tide off but still stores a default minute (540 is 09:00, 1110 is 18:30).
// Minutes count from local midnight, so 450 is 07:30.
Settings tidesAt(std::optional<int> morning, std::optional<int> evening) {
  Settings s;
  s.morningOn = morning.has_value();
  s.morning = morning.value_or(540);
  s.eveningOn = evening.has_value();
  s.evening = evening.value_or(1110);
  return s;
}

// One moment of a day in the life of the schedule: optionally mark a tide sent there, then ask.
struct Step {
  int day, hour, minute;
  const char* mark;  // tide marked sent at this moment, before asking; null for none
  // The tide name dueTide should return at this moment, or nullopt when none is due.
  std::optional<std::string> due;
  // What tideSoon should return at this moment; it is asked after any mark.
  bool soon;
};

struct Scenario {
  const char* name;
  Settings settings;
  std::vector<Step> steps;
};

TEST(TideSchedule, OpensEachTideForThreeHoursOncePerLocalDay) {
  // Read from the first scenario: a morning at 450 is due from 07:30 through 10:29, three hours.
  // It is soon from 07:00 through 07:29, and neither due nor soon at 06:59. In "both windows open"
  // the two windows overlap at 10:30. Morning comes first, and evening only after morning is
  // marked.
  const Scenario scenarios[] = {
      {"morning tide at 07:30",
       tidesAt(450, std::nullopt),
       {
           {13, 7, 0, nullptr, std::nullopt, true},
           {13, 7, 29, nullptr, std::nullopt, true},
           {13, 7, 30, nullptr, "mattino", false},
           {13, 10, 29, nullptr, "mattino", false},
           {13, 10, 30, nullptr, std::nullopt, false},
           {13, 6, 59, nullptr, std::nullopt, false},
       }},
      {"marked at 08:00, due again the next day",
       tidesAt(450, std::nullopt),
       {
           {13, 8, 0, "mattino", std::nullopt, false},
           {13, 10, 29, nullptr, std::nullopt, false},
           {13, 23, 59, nullptr, std::nullopt, false},
           {14, 7, 29, nullptr, std::nullopt, true},
           {14, 7, 30, nullptr, "mattino", false},
       }},
      {"moving the tide later the same day does not send it again",
       tidesAt(540, std::nullopt),
       {
           {13, 7, 40, "mattino", std::nullopt, false},
           {13, 9, 10, nullptr, std::nullopt, false},
       }},
      {"both windows open: morning first, then evening",
       tidesAt(540, 600),
       {
           {13, 10, 30, nullptr, "mattino", false},
           {13, 10, 30, "mattino", "sera", false},
           {13, 10, 31, "sera", std::nullopt, false},
       }},
      {"the evening tide alone",
       tidesAt(std::nullopt, 1110),
       {
           {14, 18, 29, nullptr, std::nullopt, true},
           {14, 18, 30, nullptr, "sera", false},
           {14, 18, 31, "sera", std::nullopt, false},
       }},
      {"a tide at 23:00 is caught up only until midnight",
       tidesAt(std::nullopt, 1380),
       {
           {13, 23, 59, nullptr, "sera", false},
           {14, 0, 0, nullptr, std::nullopt, false},
           {14, 1, 59, nullptr, std::nullopt, false},
       }},
      {"a tide at 00:10 comes soon only after midnight",
       tidesAt(10, std::nullopt),
       {
           {13, 23, 50, nullptr, std::nullopt, false},
           {14, 0, 0, nullptr, std::nullopt, true},
           {14, 0, 9, nullptr, std::nullopt, true},
           {14, 0, 10, nullptr, "mattino", false},
       }},
      {"stored times beyond the day are kept: no tide, and no arithmetic overflows",
       tidesAt(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()),
       {
           {13, 0, 0, nullptr, std::nullopt, false},
           {13, 23, 59, nullptr, std::nullopt, false},
       }},
      {"an evening of 24:00 comes soon from 23:30 and is never due",
       tidesAt(std::nullopt, 1440),
       {
           {13, 23, 29, nullptr, std::nullopt, false},
           {13, 23, 30, nullptr, std::nullopt, true},
           {13, 23, 59, nullptr, std::nullopt, true},
       }},
      {"both tides off",
       tidesAt(std::nullopt, std::nullopt),
       {
           {13, 9, 0, nullptr, std::nullopt, false},
           {13, 18, 30, nullptr, std::nullopt, false},
       }},
  };
  // Each scenario gets its own TempHome, so marks made in one scenario never reach the next.
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    testing::TempHome home;
    platform::Preferences store(home.path());
    for (const Step& step : scenario.steps) {
      // Failures are labelled with the step's day and its hh:mm, built from minutes since midnight
      // by hm.
      SCOPED_TRACE(std::to_string(step.day) + " dicembre " + hm(step.hour * 60 + step.minute));
      double now = local(step.day, step.hour, step.minute);
      // ASSERT stops the scenario when the mark cannot be stored, because the later steps of that
      // scenario depend on it.
      if (step.mark) {
        ASSERT_TRUE(markTideSent(step.mark, now, store));
      }
      // Only dueTide takes the store, so a mark can change what is due but never what tideSoon
      // answers.
      EXPECT_EQ(dueTide(scenario.settings, now, store), step.due);
      EXPECT_EQ(tideSoon(scenario.settings, now), step.soon);
    }
  }
}

// A mark is stored under "lastTide-<name>" as the local date followed by the name. 5 December at
// 23:59 local still gives 2026-12-05, so the date is taken in local time.
TEST(TideSchedule, MarksTheLocalDateAndTheName) {
  testing::TempHome home;
  platform::Preferences store(home.path());
  ASSERT_TRUE(markTideSent("mattino", local(13, 8, 0), store));
  ASSERT_TRUE(markTideSent("sera", local(5, 23, 59), store));
  EXPECT_EQ(store.get("lastTide-mattino"), "2026-12-13-mattino");
  EXPECT_EQ(store.get("lastTide-sera"), "2026-12-05-sera");
}

TEST(TideSchedule, ListsTheEnabledTidesMorningFirst) {
  // tides lists only the enabled tides, morning before evening, with their stored minutes. With
  // both off the list is empty.
  EXPECT_EQ(tides(tidesAt(450, 1110)), (std::vector<Tide>{{"mattino", 450}, {"sera", 1110}}));
  EXPECT_EQ(tides(tidesAt(std::nullopt, 1110)), (std::vector<Tide>{{"sera", 1110}}));
  EXPECT_TRUE(tides(tidesAt(std::nullopt, std::nullopt)).empty());
}

}  // namespace
}  // namespace zirta
