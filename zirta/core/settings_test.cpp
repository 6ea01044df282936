#include "zirta/core/settings.h"

#include <gtest/gtest.h>

#include "testing/temp_home.h"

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

TEST(Settings, StoredValuesAreReadByTypeWithoutClamping) {
  testing::TempHome home;
  platform::Preferences store(home.path());
  store.update({{"eveningOn", false}, {"minutesPer", 0}, {"evening", 2000}, {"minHours", 2.5}});
  Settings expected;
  expected.eveningOn = false;
  expected.minutesPer = 0;
  expected.evening = 2000;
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    testing::TempHome home;
    platform::Preferences store(home.path());
    store.set("alerts", c.stored);
    EXPECT_EQ(Settings::current(store).alerts, c.expected);
  }
  EXPECT_EQ(alertTargetLabel(AlertTarget::kAuto), "Trelvo se è aperta, altrimenti il Mac");
  EXPECT_FALSE(alertTargetFrom("Auto"));
}

TEST(Settings, ListsThatAreNotListsOfTextsReadAsEmpty) {
  testing::TempHome home;
  platform::Preferences store(home.path());
  store.update({{"vip", json::array({"Anna", 3})}, {"hiddenStars", "github"}});
  Settings s = Settings::current(store);
  EXPECT_TRUE(s.vip.empty());
  EXPECT_TRUE(s.hiddenStars.empty());
}

TEST(Settings, SavedSettingsReadBackEqualAndKeepListOrder) {
  testing::TempHome home;
  platform::Preferences store(home.path());
  store.set("lasciati", json::array({"k"}));
  Settings s;
  s.vip = {"Zoe", "Anna"};
  s.alerts = AlertTarget::kTrelvo;
  s.minHours = 1.5;
  s.agentStyle = "breve, «diretto»";
  s.morningOn = true;
  ASSERT_TRUE(s.save(store));
  EXPECT_EQ(Settings::current(store), s);
  EXPECT_EQ(store.all().size(), 23u);  // the 22 fields beside the key that was there
}

}  // namespace
}  // namespace zirta
