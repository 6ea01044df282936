/*
 * Tests ReadingCache against a temporary home. Each test makes its own TempHome, writes cache
 * files directly where it needs them, and checks the stored JSON, the reread after an outside
 * change, the size limit, the debt helpers and failure pruning.
 */
#include "zirta/core/reading_cache.h"

#include <gtest/gtest.h>

#include "testing/temp_home.h"
#include "zirta/core/json_text.h"
#include "zirta/platform/files.h"

namespace zirta {
namespace {

const char* kCache = ".local/share/orlea-zirta/letture.json";

// asksWhat and draft are set in advance so that the tests can see readWithModel replace them.
Debt anna() {
  Debt d{
      .channel = "Messaggi", .who = "Anna", .text = "ci sei stasera", .date = 1000, .asks = false};
  d.asksWhat = "vecchio";
  d.draft = "vecchia bozza";
  return d;
}

TEST(ReadingCache, MissingFileHasNoReadingsAndOneSaveWritesOneEntry) {
  testing::TempHome home;
  ReadingCache& cache = ReadingCache::of(home.path());
  EXPECT_FALSE(cache.find(anna().key()));
  EXPECT_FALSE(modelSaysNothingAsked(anna(), cache));
  cache.record(anna().key(), {true, false, "se ci sei", "Sì!"});
  auto stored = parseJSON(*platform::readFile(cache.cachePath()));
  ASSERT_TRUE(stored);
  // The whole file is compared, so this also checks that exactly one entry with exactly four
  // fields is written.
  EXPECT_EQ(*stored, json::parse(R"({"Messaggi|Anna|1000|1":
      {"chiede":true,"urgente":false,"cosa":"se ci sei","bozza":"Sì!"}})"));
}

TEST(ReadingCache, OneBadEntrySpoilsTheFileAndTheNextSaveReplacesIt) {
  testing::TempHome home;
  home.write(kCache, R"({"a|b|1|1":{"chiede":true,"urgente":false,"cosa":"x","bozza":"y"},
                         "c|d|2|1":{"chiede":true,"urgente":false,"cosa":"x"}})");
  ReadingCache& cache = ReadingCache::of(home.path());
  // The second entry lacks "bozza", so parseReadings returns empty for the whole file.
  EXPECT_TRUE(cache.all().empty());
  cache.record("e|f|3|1", {false, false, "", ""});
  // record started from the empty map, so its save replaces both old entries with the one new
  // entry.
  EXPECT_EQ(cache.all().size(), 1u);
  EXPECT_TRUE(cache.find("e|f|3|1"));
}

TEST(ReadingCache, AFileChangedByAnotherProcessIsReadAgain) {
  testing::TempHome home;
  ReadingCache& cache = ReadingCache::of(home.path());
  cache.record("a|b|1|1", {true, false, "uno", ""});
  EXPECT_EQ(cache.find("a|b|1|1")->cosa, "uno");
  // Another process replaces the file; its modification time differs.
  platform::writeFileAtomically(
      cache.cachePath(), R"({"a|b|1|1":{"chiede":true,"urgente":true,"cosa":"due","bozza":""}})");
  EXPECT_EQ(cache.find("a|b|1|1")->cosa, "due");
}

TEST(ReadingCache, SavingMoreThanTheLimitKeepsTheNewestMessages) {
  testing::TempHome home;
  json many = json::object();
  for (int i = 0; i < 400; ++i) {
    many["Messaggi|P|" + std::to_string(1000 + i) + "|1"] =
        json{{"chiede", true}, {"urgente", false}, {"cosa", ""}, {"bozza", ""}};
  }
  home.write(kCache, many.dump());
  ReadingCache& cache = ReadingCache::of(home.path());
  // 400 entries plus this one exceed kReadingCacheLimit by one; keyDate ranks 5000 first and 1000
  // last, so only 1000 is dropped.
  cache.record("Messaggi|P|5000|1", {true, false, "nuovo", ""});
  ReadingMap all = cache.all();
  EXPECT_EQ(all.size(), 400u);
  EXPECT_TRUE(all.contains("Messaggi|P|5000|1"));
  EXPECT_FALSE(all.contains("Messaggi|P|1000|1"));
}

TEST(ReadingCache, ReadingsReplaceAsksWhatAndDraftEvenWhenEmpty) {
  testing::TempHome home;
  ReadingCache& cache = ReadingCache::of(home.path());
  cache.record(anna().key(), {false, true, "", ""});
  Debt read = readWithModel(anna(), cache);
  EXPECT_EQ(read.asksWhat, "");
  EXPECT_EQ(read.draft, "");
  EXPECT_EQ(read.text, anna().text);
  // anna() has asks false and the stored chiede is false; once asks is true, the cache is not
  // consulted at all.
  EXPECT_TRUE(modelSaysNothingAsked(anna(), cache));
  Debt asking = anna();
  asking.asks = true;
  EXPECT_FALSE(modelSaysNothingAsked(asking, cache));
}

TEST(ReadingCache, FailuresOlderThanADayArePrunedAtTheNextFailure) {
  testing::TempHome home;
  const double now = 1'800'000'000;
  home.write(".local/share/orlea-zirta/letture-fallite.json",
             json{{"apple|old", now - 25 * 3600}, {"claude|recent", now - 5 * 3600}}.dump());
  ReadingCache& cache = ReadingCache::of(home.path());
  cache.markFailed("apple", "k|x|1|1", now);
  auto failed = cache.failures();
  EXPECT_FALSE(failed.contains("apple|old"));
  EXPECT_TRUE(failed.contains("claude|recent"));
  EXPECT_EQ(failed["apple|k|x|1|1"], now);
}

}  // namespace
}  // namespace zirta
