/*
 * Checks the stored lists against a fresh preference store in a temporary home for each test.
 * Reading skips non-texts, adding a text already there changes nothing, both bounds drop the
 * oldest entries, an oversized text is refused, and adds made at once from several threads are all
 * kept.
 */
#include "zirta/core/stored_lists.h"

#include <gtest/gtest.h>

#include <thread>

#include "testing/temp_home.h"

namespace zirta {
namespace {

using nlohmann::json;
constexpr platform::WriteResult kWritten = platform::WriteResult::kWritten;

TEST(StoredLists, AddsOnceRemovesAndReadsOnlyTexts) {
  testing::TempHome home;
  platform::Preferences store(home.path());
  // The number 3 is dropped and the repeated "a" reads once. Adding "c", adding "a" again (still
  // kWritten, nothing changes) and removing "b" leave ["a", "c"].
  ASSERT_TRUE(store.set(kKeptKey, json::array({"a", 3, "b", "a"})));
  EXPECT_EQ(storedList(store, kKeptKey), (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(kWritten, addToStoredList(store, kKeptKey, "c"));
  ASSERT_EQ(kWritten, addToStoredList(store, kKeptKey, "a"));
  ASSERT_EQ(kWritten, removeFromStoredList(store, kKeptKey, "b"));
  EXPECT_EQ(store.get(kKeptKey), json::array({"a", "c"}));
  // A value that is not a list reads as empty, and the first add replaces it with a one-entry
  // list.
  ASSERT_TRUE(store.set(kDismissedKey, "non una lista"));
  EXPECT_TRUE(storedSet(store, kDismissedKey).empty());
  ASSERT_EQ(kWritten, addToStoredList(store, kDismissedKey, "k"));
  EXPECT_EQ(store.get(kDismissedKey), json::array({"k"}));
}

TEST(StoredLists, KeepTheLast500AndAlwaysTheOneJustAdded) {
  testing::TempHome home;
  platform::Preferences store(home.path());
  json full = json::array();
  for (int i = 0; i < 500; ++i) full.push_back("k" + std::to_string(i));
  ASSERT_TRUE(store.set(kDismissedKey, full));
  // 500 entries plus one passes kStoredListLimit by one, so only the oldest, "k0", goes.
  ASSERT_EQ(kWritten, addToStoredList(store, kDismissedKey, "nuovo"));
  auto texts = storedList(store, kDismissedKey);
  ASSERT_EQ(texts.size(), kStoredListLimit);
  EXPECT_EQ(texts.front(), "k1");
  EXPECT_EQ(texts.back(), "nuovo");
}

// Long entries go out oldest first once the list passes its bound in bytes; the one just added
// stays. A text that alone passes the bound is refused and the list stays as it was.
TEST(StoredLists, KeepTheNewestWithinTheirBoundInBytes) {
  testing::TempHome home;
  platform::Preferences store(home.path());
  // Each entry is 13108 characters, 13110 stored with quotes. With commas and brackets, n entries
  // take n*13111+1 bytes, so 9 fit (118000) and 10 do not (131111 > 131072); adding a to l keeps d
  // to l.
  const std::string tenth(kStoredListBytes / 10, 'k');
  for (char c = 'a'; c <= 'l'; ++c) {
    ASSERT_EQ(kWritten, addToStoredList(store, kDismissedKey, std::string(1, c) + tenth));
  }
  auto texts = storedList(store, kDismissedKey);
  ASSERT_EQ(texts.size(), 9u);
  EXPECT_EQ(texts.front()[0], 'd');
  EXPECT_EQ(texts.back()[0], 'l');
  EXPECT_LE(store.get(kDismissedKey)->dump().size(), kStoredListBytes);

  EXPECT_EQ(addToStoredList(store, kDismissedKey, std::string(kStoredListBytes, 'x')),
            platform::WriteResult::kTooLarge);
  EXPECT_EQ(storedList(store, kDismissedKey), texts);
  // Control characters count as stored: escaped, each takes six bytes.
  ASSERT_EQ(kWritten,
            addToStoredList(store, kKeptKey, std::string(kStoredListBytes / 6 - 10, '\x01')));
  EXPECT_EQ(addToStoredList(store, kKeptKey, std::string(kStoredListBytes / 6 + 10, '\x01')),
            platform::WriteResult::kTooLarge);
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
  // 6 threads of 15 distinct texts give 90, under both bounds, so any lost update shows as a
  // smaller count.
  EXPECT_EQ(storedSet(store, kDismissedKey).size(), 90u);
}

}  // namespace
}  // namespace zirta
