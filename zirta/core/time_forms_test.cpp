/*
 * Checks the text and time forms at their edges: whole-hour ages and their day thresholds,
 * excerpts and bounded texts counted in graphemes and bytes, internet date-times in each zone
 * form, and waits or moments beyond any clock clamped to the ends of the span.
 */
#include "zirta/core/time_forms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zirta/core/text_forms.h"

namespace zirta {
namespace {

TEST(TextForms, AgeAndShortAtTheirBoundaries) {
  // The reports, the payload and the tide keep whole hours; the scene shows minutes itself.
  EXPECT_EQ(age(0), "0 h");
  EXPECT_EQ(age(40.0 / 60), "0 h");
  EXPECT_EQ(age(0.999), "0 h");
  EXPECT_EQ(age(1), "1 h");
  EXPECT_EQ(age(23.9), "23 h");
  EXPECT_EQ(age(24), "da ieri");
  // 47.9 hours is 1.99 days, truncated to 1, and 48 is the first "da 2 giorni".
  EXPECT_EQ(age(47.9), "da ieri");
  EXPECT_EQ(age(48), "da 2 giorni");
  EXPECT_EQ(age(-2.5), "-2 h");
  const std::string seventy(70, 'a');
  EXPECT_EQ(shortText(seventy), seventy);
  // 71 characters pass the limit of 70, so 69 are kept and "…" makes the 70th.
  EXPECT_EQ(shortText(seventy + "b"), std::string(69, 'a') + "…");
  std::string emoji;
  for (int i = 0; i < 71; ++i) emoji += "👍🏽";
  std::string cut;
  for (int i = 0; i < 69; ++i) cut += "👍🏽";
  // Each thumb with its skin tone is one grapheme though it takes eight bytes, so the cut counts
  // it like a letter.
  EXPECT_EQ(shortText(emoji), cut + "…");
  EXPECT_EQ(shortText("riga uno\nriga due"), "riga uno riga due");
  EXPECT_EQ(shortText("abcdef", 4), "abc…");
}

// Outside text is cut at a character boundary within both bounds, "…" included; what fits is
// left alone, and one character of endless combining marks is cut between code points.
TEST(TextForms, BoundedTextCutsWholeCharactersWithinBothBounds) {
  std::string thumbs;
  for (int i = 0; i < 10; ++i) thumbs += "👍🏽";  // 8 bytes each
  std::string endless = "e";
  for (int i = 0; i < 100; ++i) endless += "\u0301";  // combining acute, 2 bytes each
  // Worked cases: 5000 letters in 100 bytes keep 97 plus the three bytes of "…". Ten thumbs
  // bounded to 9 graphemes keep 8 (64 bytes), and bounded to 40 bytes keep 4 (32+3). The combining
  // run keeps 37 bytes, and the two invalid bytes count as two characters.
  struct Case {
    std::string text;
    size_t graphemes, bytes;
    std::string expected;
  } cases[] = {
      {"Anna Rossi", 200, 1024, "Anna Rossi"},
      {std::string(200, 'a'), 200, 1024, std::string(200, 'a')},
      {std::string(201, 'a'), 200, 1024, std::string(199, 'a') + "…"},
      {std::string(5000, 'a'), 200, 100, std::string(97, 'a') + "…"},
      {thumbs, 10, 1024, thumbs},
      {thumbs, 9, 1024, thumbs.substr(0, 64) + "…"},
      {thumbs, 200, 40, thumbs.substr(0, 32) + "…"},
      {endless, 200, 40, endless.substr(0, 37) + "…"},
      {"\xFF\xFE" + std::string(300, 'a'), 200, 1024, "\xFF\xFE" + std::string(197, 'a') + "…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const std::string cut = boundedText(c.text, c.graphemes, c.bytes);
    EXPECT_EQ(cut, c.expected);
    EXPECT_LE(cut.size(), c.bytes);
  }
  // A name of over four megabytes still ends at the default bound: 199 letters and "…".
  const std::string name(size_t{4300} << 10, 'n');
  EXPECT_EQ(boundedText(name), std::string(kNameGraphemes - 1, 'n') + "…");
}

// The three zone forms name the same instant, 08:05 UTC: "+01:00" is an hour ahead and "-0430"
// four and a half hours behind. Fractions, a space for "T", text after "Z" and a one-digit offset
// are all refused.
TEST(TimeForms, IsoReadsInternetDateTimesWithAZone) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  } cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2026-01-31T08:05:00Z", 1769846700},
      {"2026-01-31T09:05:00+01:00", 1769846700},
      {"2026-01-31T03:35:00-0430", 1769846700},
      {"2024-02-29T12:00:00Z", 1709208000},
      {"2026-01-31T08:05:00.250Z", std::nullopt},
      {"2026-01-31T08:05:00", std::nullopt},
      {"2026-01-31 08:05:00Z", std::nullopt},
      {"2026-01-31", std::nullopt},
      {"2025-02-29T12:00:00Z", std::nullopt},
      {"2026-13-01T00:00:00Z", std::nullopt},
      {"2026-01-31T24:00:00Z", std::nullopt},
      {"2026-01-31T08:05:00Zx", std::nullopt},
      {"2026-01-31T08:05:00+1", std::nullopt},
      {"", std::nullopt},
      {"ieri", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(iso(c.text), c.expected);
  }
}

TEST(TimeForms, AgoTellsHoursThenDays) {
  const double now = 1769846700;
  struct Case {
    std::optional<double> hoursAgo;
    const char* expected;
  } cases[] = {
      {std::nullopt, ""},        {20.0 / 60, "0 h"}, {23.9, "23 h"},
      {24, "da ieri"},           {47.9, "da ieri"},  {48, "da 2 giorni"},
      {24 * 9.5, "da 9 giorni"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    std::optional<double> moment;
    // Moments are built backwards from a fixed now, so the test does not depend on the clock. 24 *
    // 9.5 hours is 9.5 days, shown as 9.
    if (c.hoursAgo) moment = now - *c.hoursAgo * 3600;
    EXPECT_EQ(ago(moment, now), c.expected);
  }
}

TEST(TimeForms, WaitsAndMomentsBeyondAnyClockAreShownAtTheEndsOfTheSpan) {
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    double hours;
    const char* expected;
  } waits[] = {
      {infinity, "da 3652058 giorni"}, {1e300, "da 3652058 giorni"}, {-infinity, "-87649415 h"},
      {-9.3e18, "-87649415 h"},        {std::nan(""), "0 h"},
  };
  // Infinity and 1e300 clamp to the same longest wait and read alike, as do negative infinity and
  // -9.3e18 at the other end. Not a number reads as no wait.
  for (const auto& c : waits) {
    SCOPED_TRACE(c.hours);
    EXPECT_EQ(age(c.hours), c.expected);
  }
  // now minus negative infinity is positive infinity, clamped like the waits above.
  EXPECT_EQ(ago(-infinity, 1769846700), "da 3652058 giorni");
  // Clamping before the conversion gives calendar fields even for infinite moments; only not a
  // number gives none.
  EXPECT_TRUE(localTime(1e300).has_value());
  EXPECT_TRUE(localTime(-infinity).has_value());
  EXPECT_FALSE(localTime(std::nan("")).has_value());
}

TEST(TimeForms, WritesMinutesOfTheDayAsHoursAndMinutes) {
  const std::pair<int, const char*> cases[] = {
      {0, "00:00"}, {1439, "23:59"}, {450, "07:30"}, {65, "01:05"}, {1110, "18:30"}};
  for (const auto& [minutes, text] : cases) EXPECT_EQ(hm(minutes), text) << minutes;
}

}  // namespace
}  // namespace zirta
