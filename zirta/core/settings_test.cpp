/*
 * Tests how Settings reads from and writes to a temporary preference store. The cases are defaults
 * on an empty store, coercion by type without clamping, the exact match for alert targets, and
 * malformed lists. They also cover a save and read round trip, and a check across the whole table
 * that every row has a distinct key and round-trips a changed value.
 */
#include "zirta/core/settings.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <type_traits>
#include <variant>

#include "testing/temp_home.h"
#include "zirta/platform/preferences.h"

namespace zirta {
namespace {

using nlohmann::json;

TEST(Settings, EmptyStoreGivesTheDefaults) {
  testing::TempHome home;
  platform::Preferences store(home.path());
  Settings s = Settings::current(store);
  EXPECT_EQ(s, Settings());
  EXPECT_TRUE(s.eveningOn);
  EXPECT_EQ(s.evening, 1110);
  EXPECT_FALSE(s.morningOn);
  EXPECT_EQ(s.morning, 540);
  EXPECT_EQ(s.minHours, 0);
  EXPECT_EQ(s.alerts, AlertTarget::kAuto);
  EXPECT_EQ(s.minutesPer, 3);
  EXPECT_EQ(s.agentEngine, "apple");
  EXPECT_TRUE(s.silenceWeekdays);
}

// Nothing is validated or clamped on reading: a tide time past the day is kept as stored.
TEST(Settings, StoredValuesAreReadByTypeAndKeptAsStored) {
  testing::TempHome home;
  platform::Preferences store(home.path());
  // minutesPer 0 is below the row's low bound of 1 and evening 2000 is past the day's 1440
  // minutes, yet both are read back unchanged.
  EXPECT_TRUE(store.update({{"eveningOn", false},
                            {"minutesPer", 0},
                            {"evening", 2000},
                            {"morning", -2147483648.0},
                            {"minHours", 2.5}}));
  Settings expected;
  expected.eveningOn = false;
  expected.minutesPer = 0;
  expected.evening = 2000;
  expected.morning = std::numeric_limits<int>::min();
  expected.minHours = 2.5;
  EXPECT_EQ(Settings::current(store), expected);
}

TEST(Settings, AlertTargetIsReadOnlyFromItsExactValue) {
  struct Case {
    json stored;
    AlertTarget expected;
  } cases[] = {{"trelvo", AlertTarget::kTrelvo}, {"mac", AlertTarget::kMac},
               {"Trelvo", AlertTarget::kAuto},   {"MAC", AlertTarget::kAuto},
               {42, AlertTarget::kAuto},         {"auto", AlertTarget::kAuto}};
  // 42 is not text, and "Trelvo" and "MAC" differ in case, so all of them read as kAuto, the same
  // as "auto".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    testing::TempHome home;
    platform::Preferences store(home.path());
    EXPECT_TRUE(store.set("alerts", c.stored));
    EXPECT_EQ(Settings::current(store).alerts, c.expected);
  }
  EXPECT_EQ(alertTargetLabel(AlertTarget::kAuto), "Trelvo se è aperta, altrimenti il desktop");
  EXPECT_FALSE(alertTargetFrom("Auto"));
}

TEST(Settings, ListsThatAreNotListsOfTextsReadAsEmpty) {
  testing::TempHome home;
  platform::Preferences store(home.path());
  // The number 3 spoils the whole vip list; a plain text is not an array, so hiddenStars is empty
  // too.
  EXPECT_TRUE(store.update({{"vip", json::array({"Anna", 3})}, {"hiddenStars", "github"}}));
  Settings s = Settings::current(store);
  EXPECT_TRUE(s.vip.empty());
  EXPECT_TRUE(s.hiddenStars.empty());
}

TEST(Settings, SavedSettingsReadBackEqualAndKeepListOrder) {
  testing::TempHome home;
  platform::Preferences store(home.path());
  // A key outside the table, which the save must leave in place.
  EXPECT_TRUE(store.set("lasciati", json::array({"k"})));
  Settings s;
  s.vip = {"Zoe", "Anna"};
  s.alerts = AlertTarget::kTrelvo;
  s.minHours = 1.5;
  s.agentStyle = "breve, «diretto»";
  s.morningOn = true;
  ASSERT_TRUE(s.save(store));
  EXPECT_EQ(Settings::current(store), s);
  EXPECT_EQ(store.all().size(), 24u);  // the 23 fields beside the key that was there
}

// A copy of `base` whose field of `row` holds a value other than its default.
Settings withOtherValue(const SettingRow& row, Settings base = Settings()) {
  // Every branch yields a value unlike its default: a bool flips, a number grows by 7, a text
  // gains a suffix, a list gets two entries, and the alert target becomes kMac.
  std::visit(
      [&](auto member) {
        auto& field = base.*member;
        using Field = std::remove_reference_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, bool>) {
          field = !field;
        } else if constexpr (std::is_same_v<Field, int> || std::is_same_v<Field, double>) {
          field += 7;
        } else if constexpr (std::is_same_v<Field, std::string>) {
          field += "«altro»";
        } else if constexpr (std::is_same_v<Field, std::vector<std::string>>) {
          field = {"uno", "due"};
        } else {
          field = AlertTarget::kMac;
        }
      },
      row.field);
  return base;
}

TEST(Settings, EachRowIsStoredUnderItsOwnKeyAndReadBack) {
  std::set<std::string> stored, scene;
  for (const SettingRow& row : kSettingRows) {
    SCOPED_TRACE(row.stored);
    // insert's second member is false on a repeat, which catches two rows sharing a key.
    EXPECT_TRUE(stored.insert(row.stored).second) << "stored key used twice";
    if (row.scene) {
      EXPECT_TRUE(scene.insert(row.scene).second) << "scene key used twice";
    }
    testing::TempHome home;
    platform::Preferences store(home.path());
    const Settings changed = withOtherValue(row);
    ASSERT_NE(changed, Settings());
    // Saving the defaults first makes `before` the default value under row.stored rather than an
    // absent key.
    ASSERT_TRUE(Settings().save(store));
    const std::optional<json> before = store.get(row.stored);
    ASSERT_TRUE(changed.save(store));
    EXPECT_NE(store.get(row.stored), before) << "the value lands under another key";
    // The round trip must equal the changed copy exactly, so the read and write paths of each row
    // agree on both key and type.
    EXPECT_EQ(Settings::current(store), changed);
  }
}

}  // namespace
}  // namespace zirta
