#include "zirta/sources/stores.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zirta {
namespace {

// What every row must hold for the scan, the reports and the scene to use it.
TEST(MessageStores, EveryRowIsWhole) {
  std::set<std::string> ids;
  std::set<std::string> channels;
  for (const MessageStore& store : messageStores()) {
    SCOPED_TRACE(store.id);
    EXPECT_TRUE(ids.insert(store.id).second) << "two stores with one id";
    EXPECT_FALSE(store.feeds.empty());
    EXPECT_NE(store.locate, nullptr);
    EXPECT_NE(store.watched, nullptr);
    EXPECT_NE(store.freshness, nullptr);
    EXPECT_TRUE(std::string(store.lookedFor).starts_with("~/"));
    for (const StoreFeed& feed : store.feeds) {
      // The stores of other platforms add to the Mac channels; two Mac stores never share one.
      if (!channels.insert(feed.channel).second) {
        EXPECT_FALSE(store.macStore) << "a channel in two Mac stores";
        EXPECT_TRUE(storeOfChannel(feed.channel)->macStore);
      }
      EXPECT_NE(feed.debts, nullptr);
      // A store of another platform may have a switch of its own, which the scene shows among
      // the stores (the extensions' route) instead of in its settings.
      bool switched = false;
      for (const SettingRow& row : kSettingRows) {
        const auto* field = std::get_if<bool Settings::*>(&row.field);
        switched = switched || (field != nullptr && *field == feed.enabled &&
                                (row.scene != nullptr || !store.macStore));
      }
      EXPECT_TRUE(switched) << feed.channel << " has no switch the scene shows";
    }
  }
}

TEST(MessageStores, OrdersOfTheReportsPutTheNamedFirstThenTheTable) {
  const std::string_view first[] = {"chiamate", "nessuna", "whatsapp"};
  std::vector<std::string> ids;
  for (const MessageStore* store : storesInOrder(first)) ids.emplace_back(store->id);
  ASSERT_GE(ids.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 4),
            (std::vector<std::string>{"chiamate", "whatsapp", "messaggi", "email"}));
  EXPECT_EQ(ids.size(), messageStores().size());
}

TEST(MessageStores, SwitchedByAnyOfItsFeeds) {
  const MessageStore* whatsapp = storeById("whatsapp");
  ASSERT_NE(whatsapp, nullptr);
  EXPECT_EQ(storeOfChannel(kChannelGroup), whatsapp);
  Settings settings;
  settings.whatsapp = false;
  EXPECT_TRUE(storeEnabled(*whatsapp, settings));
  settings.groups = false;
  EXPECT_FALSE(storeEnabled(*whatsapp, settings));
  EXPECT_EQ(storeOfChannel("Fax"), nullptr);
}

}  // namespace
}  // namespace zirta
