/*
 * Exercises the stored lists against a preference store in a temporary home: deduplicated reading,
 * adding and removing, the 500-entry cap and concurrent adds.
 */
#include "zirta/app/stored_lists.h"

#include <gtest/gtest.h>

#include <thread>

#include "testing/temp_home.h"

namespace zirta {
namespace {

using nlohmann::json;

TEST(StoredLists, AddsOnceRemovesAndReadsOnlyTexts) {
  testing::TempHome home;
  platform::Preferences store(home.path());
  // The 3 is skipped and the second "a" dropped.
  ASSERT_TRUE(store.set(kKeptKey, json::array({"a", 3, "b", "a"})));
  EXPECT_EQ(storedList(store, kKeptKey), (std::vector<std::string>{"a", "b"}));
  ASSERT_TRUE(addToStoredList(store, kKeptKey, "c"));
  // Adding "a" again changes nothing, and removing "b" then leaves ["a", "c"].
  ASSERT_TRUE(addToStoredList(store, kKeptKey, "a"));
  ASSERT_TRUE(removeFromStoredList(store, kKeptKey, "b"));
  EXPECT_EQ(store.get(kKeptKey), json::array({"a", "c"}));
  ASSERT_TRUE(store.set(kDismissedKey, "non una lista"));
  EXPECT_TRUE(storedSet(store, kDismissedKey).empty());
  // A value that is not a list is replaced by a new one-entry list.
  ASSERT_TRUE(addToStoredList(store, kDismissedKey, "k"));
  EXPECT_EQ(store.get(kDismissedKey), json::array({"k"}));
}

TEST(StoredLists, KeepTheLast500AndAlwaysTheOneJustAdded) {
  testing::TempHome home;
  platform::Preferences store(home.path());
  json full = json::array();
  for (int i = 0; i < 500; ++i) full.push_back("k" + std::to_string(i));
  ASSERT_TRUE(store.set(kDismissedKey, full));
  ASSERT_TRUE(addToStoredList(store, kDismissedKey, "nuovo"));
  auto texts = storedList(store, kDismissedKey);
  ASSERT_EQ(texts.size(), kStoredListLimit);
  // k0, the oldest, was dropped to make room for "nuovo".
  EXPECT_EQ(texts.front(), "k1");
  EXPECT_EQ(texts.back(), "nuovo");
}

TEST(StoredLists, ChangesMadeAtTheSameMomentAreAllKept) {
  testing::TempHome home;
  platform::Preferences store(home.path());
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&store, t] {
      for (int i = 0; i < 15; ++i) {
        addToStoredList(store, kDismissedKey, std::to_string(t) + "|" + std::to_string(i));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Six threads add 15 distinct texts each; all 90 remain only if no change overwrote another.
  EXPECT_EQ(storedSet(store, kDismissedKey).size(), 90u);
}

}  // namespace
}  // namespace zirta
