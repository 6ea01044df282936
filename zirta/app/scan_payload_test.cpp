/*
 * Tests the payload builder and both cache readers on built values and raw file texts, then the
 * write-and-read round trip in a fixture home. The reader tables pin the boundaries. A payload
 * with a stale signature stays usable for just under 15 minutes, and the star file for just under
 * 30. Each row is traced by name, so a failing case names itself. Text fixtures are made with
 * compactJSON, giving them the shape the writer produces.
 */
#include "zirta/app/scan_payload.h"

#include <gtest/gtest.h>

#include "testing/fixture_home.h"
#include "zirta/core/json_text.h"
#include "zirta/core/stored_lists.h"
#include "zirta/core/time_forms.h"
#include "zirta/platform/files.h"
#include "zirta/platform/preferences.h"
#include "zirta/scan/scan.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kNow = 1797273060;  // Monday 14 December 2026, 18:31 UTC
constexpr double kMinute = 60;

// The debt is dated five and a half hours before kNow. With facts.savedAt = kNow its hours are
// exactly 5.5 and its age text is "5 h". The link is left empty to show that empty fields still
// appear in the entry.
Debt annaAsks() {
  Debt d;
  d.channel = kChannelMessages;
  d.who = "Anna Rossi";
  d.text = "Ci vediamo domani?";
  d.date = kNow - 5.5 * 3600;
  d.asks = true;
  d.unread = 2;
  d.handle = "+393331234567";
  d.urgent = "scadenza";
  d.asksWhat = "un appuntamento";
  d.draft = "Sì, a domani!";
  return d;
}

TEST(ScanPayload, CarriesEveryKeyOfTheScanAndOfEachDebt) {
  Scan scan;
  scan.debts = {annaAsks()};
  scan.closed = 3;
  scan.read = {{"Messaggi", 4}};
  scan.problems = {"WhatsApp: manca"};
  // The aggregate follows PayloadFacts' field order: kept holds this debt's key, model is true,
  // savedAt is kNow and the signature is "1,2,3".
  PayloadFacts facts{{annaAsks().key()}, true, kNow, "1,2,3"};
  const json payload = payloadObject(scan, facts);
  EXPECT_EQ(payload, (json{{"elenco",
                            {{{"key", annaAsks().key()},
                              {"canale", "Messaggi"},
                              {"chi", "Anna Rossi"},
                              {"testo", "Ci vediamo domani?"},
                              {"eta", "5 h"},
                              {"ore", 5.5},
                              {"domanda", true},
                              {"nonLetti", 2},
                              {"handle", "+393331234567"},
                              {"tenuto", true},
                              {"link", ""},
                              {"onda", "scadenza"},
                              {"cosa", "un appuntamento"},
                              {"bozza", "Sì, a domani!"}}}},
                           {"chiuse", 3},
                           {"lette", {{"Messaggi", 4}}},
                           {"problemi", {"WhatsApp: manca"}},
                           {"modello", true},
                           {"accesso", true},
                           {"salvata", kNow},
                           {"firma", "1,2,3"}}));
  // Emptying the kept set changes only "tenuto"; the key is recomputed from an identical debt, so
  // membership is by value.
  facts.kept.clear();
  EXPECT_EQ(payloadObject(scan, facts)["elenco"][0]["tenuto"], false);
}

TEST(ScanPayload, AccessIsFalseOnlyWhenAProblemAsksForFullDiskAccess) {
  struct Case {
    std::vector<std::string> problems;
    bool access;
  } cases[] = {
      {{}, true},
      {{"WhatsApp: manca"}, true},
      {{"WhatsApp: manca",
        "chat.db: authorization denied → Orlea Zirta non ha il permesso di leggerlo"},
       false},
  };
  for (const Case& c : cases) {
    // Each of the three cases has a different list size, so the size is enough to trace a failure.
    SCOPED_TRACE(c.problems.size());
    Scan scan;
    scan.problems = c.problems;
    // Empty facts are enough here, since "accesso" depends only on the scan's problems.
    EXPECT_EQ(payloadObject(scan, {})["accesso"], c.access);
  }
}

// A zirta.json written `ago` seconds before kNow under the signature "vecchia".
std::string payloadFile(double ago, const json& elenco = json::array({{{"ore", 2.0}}})) {
  // The extra key "altro" shows that unknown keys survive reading. "firma" is fixed, so the
  // signature passed in decides trust for files 15 minutes old or more. A negative `ago` gives a
  // "salvata" in the future.
  return compactJSON({{"elenco", elenco},
                      {"chiuse", 1},
                      {"salvata", kNow - ago},
                      {"firma", "vecchia"},
                      {"altro", "com'era"}});
}

TEST(ScanPayloadCache, TrustsAYoungFileAndAnOlderOneOnlyWithTheCurrentSignature) {
  struct Case {
    const char* name;
    std::string text;
    std::string signature;
    // usable means a payload comes back at all. The deeply nested text has a "salvata" only 60 s
    // old, which would be trusted, so reading it as no cache means the parse itself refuses it.
    bool usable;
  } cases[] = {
      {"10 minutes, stale signature", payloadFile(10 * kMinute), "nuova", true},
      {"14:59, stale signature", payloadFile(15 * kMinute - 1), "nuova", true},
      {"15 minutes, stale signature", payloadFile(15 * kMinute), "nuova", false},
      {"20 minutes, stale signature", payloadFile(20 * kMinute), "nuova", false},
      {"20 minutes, same signature", payloadFile(20 * kMinute), "vecchia", true},
      {"20 minutes, no signature", R"({"salvata": 1797271860})", "", false},
      {"20 minutes, signature a number", R"({"salvata": 1797271860, "firma": 1})", "1", false},
      {"written a minute from now", payloadFile(-kMinute), "vecchia", false},
      {"salvata a text", R"({"salvata": "1797273000", "firma": "vecchia"})", "vecchia", false},
      {"no salvata", R"({"elenco": []})", "vecchia", false},
      {"empty", "", "vecchia", false},
      {"cut short", payloadFile(60).substr(0, 30), "vecchia", false},
      {"not an object", "[1797273000]", "vecchia", false},
      {"nested 200 000 deep",
       R"({"salvata": 1797273000, "x": )" + std::string(200000, '[') + std::string(200000, ']') +
           "}",
       "vecchia", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The clock is kNow in every row. The literal "salvata" 1797271860 is kNow minus 1200 seconds,
    // which matches the "20 minutes" rows.
    auto payload = zirtaCacheFrom(c.text, kNow, c.signature);
    EXPECT_EQ(payload.has_value(), c.usable);
    if (payload) {
      // Every accepted payload is marked, whichever of the two age rules let it through.
      EXPECT_EQ((*payload)["daCache"], true);
    }
  }
}

TEST(ScanPayloadCache, AdvancesEachEntryByTheFilesAgeAndKeepsTheRest) {
  struct Case {
    const char* name;
    json elenco;
    // Expected lists carry the advanced "ore" and the "eta" text for it; "eta" is added even to
    // entries that had none. For example, 168 + 1.5 = 169.5 hours gives "da 7 giorni".
    json expected;
  } cases[] = {
      {"2 hours after 90 minutes", json::array({{{"ore", 2.0}, {"chi", "Anna"}}}),
       json::array({{{"ore", 3.5}, {"eta", "3 h"}, {"chi", "Anna"}}})},
      {"no ore", json::array({json::object()}), json::array({{{"ore", 1.5}, {"eta", "1 h"}}})},
      {"ore a text", json::array({{{"ore", "2"}}}), json::array({{{"ore", 1.5}, {"eta", "1 h"}}})},
      {"ore negative", json::array({{{"ore", -30.0}}}),
       json::array({{{"ore", -28.5}, {"eta", "-28 h"}}})},
      {"ore of a week", json::array({{{"ore", 168.0}}}),
       json::array({{{"ore", 169.5}, {"eta", "da 7 giorni"}}})},
      {"elenco an object", {{"ore", 2.0}}, json::array()},
      {"elenco holding a number", json::array({{{"ore", 2.0}}, 3}), json::array()},
      {"elenco holding a text", json::array({"Anna"}), json::array()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every file is 90 minutes old and signed "vecchia", matching the signature passed. Each case
    // is therefore accepted, and only the handling of "elenco" differs; the age adds 1.5 hours.
    auto payload = zirtaCacheFrom(payloadFile(90 * kMinute, c.elenco), kNow, "vecchia");
    ASSERT_TRUE(payload);
    EXPECT_EQ((*payload)["elenco"], c.expected);
    // Keys outside "elenco" stay as written, whatever happened to the list.
    EXPECT_EQ((*payload)["altro"], "com'era");
    EXPECT_EQ((*payload)["chiuse"], 1);
  }
  // Hours far beyond any clock still give a text, and a number that serialises.
  for (double ore : {1e300, -1e300}) {
    // These files are only 60 seconds old, so a tiny fraction of an hour is added to ±1e300. The
    // result must still give an age text and serialise.
    auto payload = zirtaCacheFrom(payloadFile(60, json::array({{{"ore", ore}}})), kNow, "vecchia");
    ASSERT_TRUE(payload);
    EXPECT_TRUE((*payload)["elenco"][0]["eta"].is_string());
    EXPECT_FALSE(compactJSON(*payload).empty());
  }
}

TEST(StarsCache, IsUsedForLessThanHalfAnHourAndOnlyAsAListOfObjects) {
  const json stars = json::array({{{"id", "github"}, {"luce", "ok"}}});
  // Builds a star file `ago` seconds before kNow, with any value as "stelle", including non-lists.
  auto file = [&](double ago, const json& list) {
    return compactJSON({{"salvata", kNow - ago}, {"stelle", list}});
  };
  struct Case {
    const char* name;
    std::string text;
    std::optional<json> expected;
  } cases[] = {
      {"29 minutes", file(29 * kMinute, stars), stars},
      {"30 minutes", file(30 * kMinute, stars), std::nullopt},
      {"31 minutes", file(31 * kMinute, stars), std::nullopt},
      {"written a minute from now", file(-kMinute, stars), std::nullopt},
      {"no stars", file(60, json::array()), json::array()},
      {"stelle a scalar", file(60, 3), std::nullopt},
      {"stelle holding a text", file(60, json::array({"github"})), std::nullopt},
      {"salvata a text", R"({"salvata": "x", "stelle": []})", std::nullopt},
      {"not an object", "[]", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An accepted file gives back exactly the stored list. An empty list is a present, usable
    // cache, distinct from nullopt.
    EXPECT_EQ(starsCacheFrom(c.text, kNow), c.expected);
  }
}

TEST(ScanPayloadFiles, AreWrittenIntoAnExistingFolderOnlyAndReadBack) {
  testing::FixtureHome home;
  home.create(testing::Store::Messages);
  Scan scan;
  scan.debts = {annaAsks()};
  // Stores the debt's key in the kept list, so the written payload must show "tenuto" true.
  ASSERT_TRUE(platform::Preferences(home.path()).set(kKeptKey, json::array({annaAsks().key()})));

  // No folder: nothing is made, and the payload is still whole.
  json payload = zirtaPayload(scan, home.path());
  EXPECT_EQ(payload["elenco"][0]["tenuto"], true);
  // After the write the cache folder must still be absent: the writer does not create it.
  EXPECT_FALSE(fs::exists(zirtaCachePath(home.path()).parent_path()));
  saveStarsList(json::array(), home.path());
  // With no folder neither write landed, so both loads find no file.
  EXPECT_FALSE(loadZirtaCache(home.path()));
  EXPECT_FALSE(loadStarsCache(home.path()));

  // Once the folder exists, the same calls write real files.
  fs::create_directories(zirtaCachePath(home.path()).parent_path());
  payload = zirtaPayload(scan, home.path());
  auto cached = loadZirtaCache(home.path());
  ASSERT_TRUE(cached);
  // Read at once, the file is younger than 15 minutes, so trust does not depend on the signature.
  // A matching "firma" shows the file was written and read back intact.
  EXPECT_EQ((*cached)["firma"], payload["firma"]);
  EXPECT_EQ((*cached)["elenco"][0]["key"], annaAsks().key());
  EXPECT_EQ((*cached)["daCache"], true);

  const json stars = json::array({{{"id", "vercel"}}});
  // saveStarsList hands back its input unchanged, and a file read straight away is fresh.
  EXPECT_EQ(saveStarsList(stars, home.path()), stars);
  EXPECT_EQ(loadStarsCache(home.path()), stars);
}

}  // namespace
}  // namespace zirta
