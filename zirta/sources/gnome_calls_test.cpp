/*
 * Checks the GNOME Calls source against temporary homes. It covers which start texts the date
 * parser accepts, which missed calls end up as a debt, and how rows without an ISO date are
 * counted into a single problem line. It also checks that a home with no call database, or with an
 * unreadable one, yields no debts.
 */
#include "zirta/sources/gnome_calls.h"

#include <gtest/gtest.h>

#include "testing/phone_stores.h"
#include "testing/temp_home.h"

namespace zirta {
namespace {

using testing::GnomeCall;

// 10 March 2026, 12:00 UTC.
constexpr double kNow = 1773144000;
constexpr double kMinute = 60;

// Only the target and the start are set; every other field keeps GnomeCall's default.
GnomeCall missed(std::string target, double start) {
  return {.target = std::move(target), .start = start};
}

TEST(GnomeCallsSource, ReadsTheDatesGnomeCallsWrites) {
  const struct {
    const char* text;
    // Nothing means the text is refused. The dot of a fraction needs digits after it, and a space
    // instead of the T, a bare count of seconds, a word or an empty text are all refused.
    std::optional<double> seconds;
  } cases[] = {
      {"2026-03-10T12:00:00Z", kNow},
      {"2026-03-10T12:00:00.250000Z", kNow + 0.25},
      {"2026-03-10T13:00:00.5+01:00", kNow + 0.5},
      {"2026-03-10T12:00:00.Z", std::nullopt},
      {"2026-03-10 12:00:00", std::nullopt},
      {"1773144000", std::nullopt},
      {"ieri", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // Names the failing text in the failure message, since every case shares one EXPECT.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(gnomeCallsDate(c.text), c.seconds);
  }
}

TEST(GnomeCallsSource, MissedCallsFollowTheCallHistoryRules) {
  testing::TempHome home;
  home.write(
      ".local/share/contacts/a.vcf",
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Rossi;Anna;;;\r\nTEL:+39 333 123 4567\r\nEND:VCARD\r\n");
  // Only Anna's two calls are expected to remain a debt. The number called back later, the number
  // answered later, the call older than a day and the call with an empty target each leave none.
  testing::addGnomeCalls(
      gnomeCallsPath(home.path()),
      {
          missed("+393331234567", kNow - 90 * kMinute),
          missed("3331234567", kNow - 60 * kMinute),  // the same caller, written otherwise
          missed("+390612345678", kNow - 50 * kMinute),
          {.target = "+390612345678", .inbound = false, .start = kNow - 40 * kMinute},
          missed("+390699999999", kNow - 30 * kMinute),
          {.target = "+390699999999",
           .start = kNow - 20 * kMinute,
           .answered = kNow - 20 * kMinute},
          missed("+390611111111", kNow - 25 * 60 * kMinute),  // older than a day
          missed("", kNow - 10 * kMinute),
      });
  ScanContext context(home.path(), kNow);
  std::vector<Debt> debts = gnomeCallsDebts(context);
  ASSERT_EQ(debts.size(), 1u);
  EXPECT_EQ(debts[0].channel, "Chiamate");
  // The contact's TEL is written with spaces and without the prefix, unlike both stored targets,
  // yet the two calls still resolve to the vCard name.
  EXPECT_EQ(debts[0].who, "Anna Rossi");
  // The debt carries the earlier of the two calls as its date and counts both of them in unread.
  EXPECT_DOUBLE_EQ(debts[0].date, kNow - 90 * kMinute);
  EXPECT_EQ(debts[0].unread, 2);
  EXPECT_EQ(debts[0].handle, "331234567");
  EXPECT_TRUE(debts[0].text.starts_with("Ti ha chiamato 2 volte, l'ultima alle "));
  EXPECT_EQ(context.read.at("Chiamate"), 3);
  EXPECT_TRUE(context.problems.empty());
}

TEST(GnomeCallsSource, CallsWithoutAnISODateAreLeftOutWithOneLine) {
  testing::TempHome home;
  const std::filesystem::path db = gnomeCallsPath(home.path());
  // Only the first row has a usable start. The others have two non-ISO texts and one row with no
  // start text, and one more row with an integer start is added below with plain SQL.
  testing::addGnomeCalls(db, {missed("+390612345678", kNow - kMinute),
                              {.target = "+390699999999", .startText = "ieri"},
                              {.target = "+390699999999", .startText = "2026-03-10 11:00:00"},
                              {.target = "+390699999999"}});
  testing::execSql(db,
                   "INSERT INTO calls (target, inbound, start) VALUES ('+3906', 1, 1773140000)");
  ScanContext context(home.path(), kNow);
  std::vector<Debt> debts = gnomeCallsDebts(context);
  // With no contact for the valid caller, the expected name is a number rather than a vCard name.
  ASSERT_EQ(debts.size(), 1u);
  EXPECT_EQ(debts[0].who, "+39612345678");
  // The four rows are reported together in one line rather than one line each, and the valid call
  // still yields its debt.
  EXPECT_EQ(
      context.problems,
      std::vector<std::string>{"records.db: 4 chiamate con una data che non è un testo ISO 8601"});
}

TEST(GnomeCallsSource, AHomeWithoutGnomeCallsHasNothingToSay) {
  testing::TempHome home;
  // The same context is reused after the file is written below, so any problem found there is
  // added to what this first scan left.
  ScanContext context(home.path(), kNow);
  EXPECT_TRUE(gnomeCallsDebts(context).empty());
  EXPECT_TRUE(context.problems.empty());
  EXPECT_TRUE(context.read.empty());

  // 4096 zero bytes are not a usable database, so the second scan is expected to report exactly
  // one problem that names records.db.
  home.write(".local/share/calls/records.db", std::string(4096, '\0'));
  EXPECT_TRUE(gnomeCallsDebts(context).empty());
  ASSERT_EQ(context.problems.size(), 1u);
  EXPECT_TRUE(context.problems[0].starts_with("records.db: ")) << context.problems[0];
}

}  // namespace
}  // namespace zirta
