/*
 * Checks the call source against fixture homes whose call histories are built call by call, all
 * read at a fixed noon so the 24-hour window has exact edges. It covers the time-of-day format,
 * one caller's spellings merging into a single debt, and the ways a later call or the window's
 * edges clear missed calls. It also covers the order in which names are looked for, and a query
 * that no longer fits its table.
 */
#include "zirta/sources/calls.h"

#include <gtest/gtest.h>
#include <time.h>

#include "testing/fixture_home.h"

namespace zirta {
namespace {

using testing::Call;
using testing::FixtureHome;
using testing::Store;

// A moment of 10 March 2026 in local time (a day earlier with dayBefore).
double at(int hour, int minute, bool dayBefore = false) {
  // tm_mon counts from zero, so 2 is March; tm_isdst = -1 lets mktime decide whether summer time
  // applies, so the hours given stay local in any season.
  tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 2;
  local.tm_mday = dayBefore ? 9 : 10;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  return static_cast<double>(mktime(&local));
}

// Every scan here runs at noon of 10 March, so the 24-hour window reaches back to noon of 9 March.
const double kNow = at(12, 0);

// Leaves the other Call fields at their defaults, so the call is stored as neither answered nor
// made by the user.
Call missed(std::string address, double date, std::optional<std::string> name = std::nullopt) {
  return {.address = std::move(address), .name = std::move(name), .date = date};
}

std::vector<Debt> debtsOf(FixtureHome& home, ScanContext* out = nullptr) {
  ScanContext context(home.path(), kNow);
  std::vector<Debt> debts = callDebts(context);
  // Moves the whole context out so a test can check read counts and problems after the scan.
  if (out != nullptr) *out = std::move(context);
  return debts;
}

TEST(CallSource, HhmmIsTheLocalTimeOfDay) {
  EXPECT_EQ(hhmm(at(9, 5)), "09:05");
  // 59.9 seconds past 23:59 still prints 23:59: the time is cut to the minute, not rounded up to
  // 00:00.
  EXPECT_EQ(hhmm(at(23, 59) + 59.9), "23:59");
  EXPECT_EQ(hhmm(at(0, 0)), "00:00");
}

TEST(CallSource, MissedCallsFromOneNumberMakeOneDebt) {
  FixtureHome home;
  home.addCall(missed("+39 333 123 4567", at(10, 2)));
  home.addCall(missed("3331234567", at(10, 15), "Anna"));  // same caller, other spelling
  home.addCall(missed("+39 347 000 1111", at(11, 0)));

  ScanContext context;
  std::vector<Debt> debts = debtsOf(home, &context);
  ASSERT_EQ(debts.size(), 2u);
  const Debt& d = debts[0];
  EXPECT_EQ(d.channel, "Chiamate");
  EXPECT_EQ(d.who, "+39331234567");  // the first call's name is empty, no contact
  EXPECT_EQ(d.text, "Ti ha chiamato 2 volte, l'ultima alle 10:15");
  // The debt is dated by the first missed call (10:02) while its text names the last one (10:15).
  EXPECT_DOUBLE_EQ(d.date, at(10, 2));
  EXPECT_TRUE(d.asks);
  EXPECT_EQ(d.unread, 2);
  EXPECT_EQ(d.handle, "331234567");
  EXPECT_EQ(debts[1].text, "Ti ha chiamato alle 11:00");
  EXPECT_EQ(debts[1].unread, 1);
  // Two callers had missed calls, so the count is 2, not the 3 calls.
  EXPECT_EQ(context.read.at("Chiamate"), 2);
  EXPECT_TRUE(context.problems.empty());
}

TEST(CallSource, ALaterCallWithThePersonClearsTheMissedOnes) {
  // Each case is a fresh history read at kNow. A call answered or made clears the missed calls at
  // or before it, even at the same second and under another spelling of the number. The window
  // starts 24 hours before noon, so 11:59 of the day before falls out and 12:01 stays. Calls
  // without an address give nothing.
  const struct {
    const char* name;
    std::vector<Call> calls;
    const char* text;  // nullptr: no debt
  } cases[] = {
      {"called back",
       {missed("3331234567", at(9, 0)),
        {.address = "+393331234567", .date = at(9, 30), .originated = true}},
       nullptr},
      {"called again after",
       {missed("3331234567", at(9, 0)),
        {.address = "+393331234567", .date = at(9, 30), .originated = true},
        missed("3331234567", at(10, 0))},
       "Ti ha chiamato alle 10:00"},
      {"answered at the same moment",
       {missed("3331234567", at(9, 0)),
        {.address = "3331234567", .date = at(9, 0), .answered = true}},
       nullptr},
      {"answered before",
       {{.address = "3331234567", .date = at(8, 0), .answered = true},
        missed("3331234567", at(9, 0))},
       "Ti ha chiamato alle 09:00"},
      {"older than a day", {missed("3331234567", at(11, 59, true))}, nullptr},
      {"just inside the day", {missed("3331234567", at(12, 1, true))}, "Ti ha chiamato alle 12:01"},
      {"no address", {{.date = at(9, 0)}, {.address = "", .date = at(9, 0)}}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureHome home;
    for (const Call& call : c.calls) home.addCall(call);
    std::vector<Debt> debts = debtsOf(home);
    ASSERT_EQ(debts.size(), c.text ? 1u : 0u);
    if (c.text) {
      EXPECT_EQ(debts[0].text, c.text);
    }
  }
}

TEST(CallSource, NamesComeFromTheCallThenTheContactsThenTheNumber) {
  FixtureHome home;
  home.write(".local/share/contacts/a.vcf",
             "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Rossi;Anna;;;\r\nTEL:+39 333 123 4567\r\n"
             "EMAIL:bruno@example.com\r\nEND:VCARD\r\n");
  home.addCall(missed("+39 333 123 4567", at(9, 0)));
  home.addCall(missed("Bruno@Example.com", at(9, 1)));
  // The name stored between the U+2068 and U+2069 isolate marks is expected back as bare Studio.
  home.addCall(missed("+44 20 7946 0000", at(9, 2), "\u2068Studio\u2069"));
  home.addCall(missed("02 1234", at(9, 3)));
  std::vector<std::pair<std::string, std::string>> got;
  for (const Debt& d : debtsOf(home)) got.emplace_back(d.handle, d.who);
  // Results come in handle order, which puts the short number first; the mixed-case address still
  // finds the card's email.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"021234", "021234"},  // a short number gets no country code
                     {"079460000", "Studio"},
                     {"331234567", "Anna Rossi"},
                     {"bruno@example.com", "Anna Rossi"},
                 }));
}

TEST(CallSource, AQueryThatDoesNotFitCountsNoCallers) {
  FixtureHome home;
  home.addCall(missed("3331234567", at(9, 0)));
  // Dropping a column the call query selects makes that query fail after the database has opened.
  home.exec(Store::Calls, "ALTER TABLE ZCALLRECORD DROP COLUMN ZORIGINATED");
  ScanContext context;
  EXPECT_TRUE(debtsOf(home, &context).empty());
  EXPECT_EQ(context.problems, std::vector<std::string>{"SQL: no such column: ZORIGINATED"});
  // The count is still written, as 0, because the database itself opened.
  EXPECT_EQ(context.read.at("Chiamate"), 0);
}

}  // namespace
}  // namespace zirta
