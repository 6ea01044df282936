/*
 * Checks the text and rank of each Light, Beacon's dictionary form, and how merge picks the light,
 * summary, rows and metric. The tests are mostly table-driven, with SCOPED_TRACE naming the
 * failing case.
 */
#include "zirta/stars/beacon.h"

#include <gtest/gtest.h>

namespace zirta {
namespace {

using nlohmann::json;

// Rank is checked only for texts that parse; the 0 in the rejected rows is never read.
TEST(Light, ReadsOnlyItsExactTextsAndRanksOffAndQuietBelowOk) {
  struct Case {
    const char* text;
    std::optional<Light> light;
    int rank;
  } cases[] = {
      {"ok", Light::kOk, 2},   {"warn", Light::kWarn, 3},    {"broken", Light::kBroken, 4},
      {"off", Light::kOff, 0}, {"quiet", Light::kQuiet, 1},  {"OK", std::nullopt, 0},
      {"", std::nullopt, 0},   {"broken ", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lightFrom(c.text), c.light);
    if (c.light) {
      EXPECT_EQ(lightValue(*c.light), c.text);
      EXPECT_EQ(rank(*c.light), c.rank);
    }
  }
}

TEST(Beacon, DictionaryFormHasMetricOnlyWhenThereIsOneAndEmptyStaysAnObject) {
  // Aggregate order is id, name, light, summary, items, link. The metric is left empty, so
  // "metrica" must be absent from the expected JSON.
  Beacon plain{"github",
               "GitHub",
               Light::kWarn,
               "qualche rallentamento",
               {json{{"titolo", "Actions"}}},
               "https://www.githubstatus.com"};
  EXPECT_EQ(plain.json(), json::parse(R"({"id":"github","nome":"GitHub","luce":"warn",
      "riassunto":"qualche rallentamento","voci":[{"titolo":"Actions"}],
      "link":"https://www.githubstatus.com"})"));

  Beacon emptyMetric = plain;
  // A null metric must come out as {} under "metrica", with no "null" anywhere in the dump.
  emptyMetric.metric = json{};  // nlohmann's json{} is null
  EXPECT_EQ(emptyMetric.json().at("metrica"), json::object());
  EXPECT_EQ(emptyMetric.json().dump().find("null"), std::string::npos);

  // No items must still give an empty "voci" array.
  Beacon noItems{"claude", "Claude", Light::kQuiet, "", {}, ""};
  EXPECT_EQ(noItems.json().at("voci"), json::array());
}

TEST(Merge, KeepsBaseWithoutAUsefulExtra) {
  // Base carries a metric so that equality also shows the metric is kept when there is no extra.
  Beacon base{"vercel",
              "Vercel",
              Light::kOk,
              "tutto funziona",
              {json{{"titolo", "API"}}},
              "https://www.vercel-status.com",
              json{{"testo", "3"}}};
  EXPECT_EQ(merge(base, std::nullopt), base);
  Beacon off{"vercel", "vercel", Light::kOff, "vercel non è installato", {}, ""};
  // An off extra leaves base unchanged even though its name and summary differ.
  EXPECT_EQ(merge(base, off), base);
}

TEST(Merge, TakesTheWorseLightAndTheSummaryThatTellsMost) {
  json baseRow = {{"titolo", "base"}}, extraRow = {{"titolo", "extra"}};
  // In "broken service, building projects" the light stays broken but the failing warn extra's
  // summary wins. In "unreachable feed" quiet (1) outranks off (0), and the extra's summary is
  // used because base is neither failing nor ok.
  struct Case {
    const char* name;
    Light base;
    const char* baseSummary;
    Light extra;
    const char* extraSummary;
    Light light;
    const char* summary;
  } cases[] = {
      {"both working", Light::kOk, "tutto funziona", Light::kOk, "4 progetti online", Light::kOk,
       "tutto funziona · 4 progetti online"},
      {"slow service, working projects", Light::kWarn, "qualche rallentamento", Light::kOk,
       "4 progetti online", Light::kWarn, "qualche rallentamento"},
      {"working service, failing projects", Light::kOk, "tutto funziona", Light::kBroken,
       "1 deploy fallito", Light::kBroken, "1 deploy fallito"},
      {"broken service, building projects", Light::kBroken, "guasto in corso", Light::kWarn,
       "2 in costruzione", Light::kBroken, "2 in costruzione"},
      {"no feed", Light::kQuiet, "nessuna pagina di stato da leggere", Light::kOk,
       "4 progetti online", Light::kOk, "4 progetti online"},
      {"unreachable feed", Light::kOff, "pagina di stato non raggiungibile", Light::kQuiet, "x",
       Light::kQuiet, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Beacon base{"vercel",
                "Vercel",
                c.base,
                c.baseSummary,
                {baseRow},
                "https://link",
                json{{"testo", "base"}}};
    Beacon extra{"vercel", "vercel", c.extra, c.extraSummary, {extraRow}, ""};
    Beacon merged = merge(base, extra);
    EXPECT_EQ(merged.id, "vercel");
    EXPECT_EQ(merged.name, "Vercel");
    EXPECT_EQ(merged.link, "https://link");
    EXPECT_EQ(merged.light, c.light);
    EXPECT_EQ(merged.summary, c.summary);
    // The extra's row comes before base's.
    EXPECT_EQ(merged.items, (std::vector<BeaconItem>{extraRow, baseRow}));
    EXPECT_EQ(merged.metric, std::nullopt);  // the extra's, even when base had one
  }
}

}  // namespace
}  // namespace zirta
