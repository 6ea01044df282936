/*
 * Tests the Evolution source on fixture homes. EvolutionMailAccount writes each account's summary
 * in either layout, and evolutionDebts then scans it at a fixed moment. The thread-hash parser and
 * the address helpers are checked on literal inputs. The built program is also run to check its
 * JSON list and its "--fonti" lines.
 */
#include "zirta/sources/evolution.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "testing/evolution_account.h"
#include "testing/fixture_home.h"
#include "testing/temp_home.h"
#include "zirta/core/json_text.h"
#include "zirta/sources/evolution_accounts.h"

namespace zirta {
namespace {

using testing::EvolutionMail;
using testing::EvolutionMailAccount;
using testing::FixtureHome;
using Layout = EvolutionMailAccount::Layout;

// A fixed moment; every mail is dated relative to it, so results do not depend on the clock.
constexpr double kNow = 1780000000;
constexpr double kHour = 3600;
constexpr double kDay = 86400;

// Each call builds a fresh context at kNow over the fixture home. The context is moved out when
// asked, so tests can inspect problems and read counts.
std::vector<Debt> debtsOf(const FixtureHome& home, ScanContext* out = nullptr) {
  ScanContext context(home.path(), kNow);
  std::vector<Debt> debts = evolutionDebts(context);
  if (out != nullptr) *out = std::move(context);
  return debts;
}

// The parameter shadows the global kNow so the program test can pass the wall clock instead. The
// account gets exactly two debts: Anna, whom the user wrote to, and Bruno, whose mail is flagged
// and comes from no list. Everything else is a thread that must stay out for one reason each.
void addEveryKindOfThread(EvolutionMailAccount& account, double kNow = zirta::kNow) {
  // Writing to Anna ten days ago makes her someone the user has written to.
  account.addSentMail("Anna Bianchi <anna@example.org>", kNow - 10 * kDay, "Ciao");
  const std::string first = account.addMail({.from = "Anna Bianchi <anna@example.org>",
                                             .subject = "Cena sabato?",
                                             .preview = "Ciao Mario,\n vieni a cena   sabato?",
                                             .date = kNow - 5 * kHour});
  // The reply references the first mail, so both form one thread. The test expects unread 2 and
  // the first mail's date.
  account.addMail({.from = "Anna Bianchi <anna@example.org>",
                   .subject = "Re: Cena sabato?",
                   .preview = "Porti il vino?",
                   .date = kNow - 3 * kHour,
                   .references = {first}});
  // Never written to and not flagged: counted as an unread thread, but no debt.
  account.addMail({.from = "sconosciuto@example.net", .subject = "Offerta", .date = kNow - kDay});
  // The quoted name holds a comma, to check that the name keeps it without the quotes.
  account.addMail({.from = "\"Bruno, il vicino\" <bruno@example.net>",
                   .subject = "Il contratto",
                   .preview = "Me lo firmi?",
                   .date = kNow - 2 * kDay,
                   .flagged = true});
  // Flagged but from a mailing list, so no debt.
  account.addMail({.from = "lista@lists.example.org",
                   .subject = "[lista] Novità",
                   .date = kNow - 7 * kHour,
                   .flagged = true,
                   .list = true});
  // The user has written to Dario, so only each mail's own state keeps it from being a debt.
  account.addSentMail("dario@example.org", kNow - 20 * kDay);
  account.addMail(
      {.from = "dario@example.org", .subject = "Letta", .date = kNow - kDay, .read = true});
  account.addMail(
      {.from = "dario@example.org", .subject = "Via", .date = kNow - kDay, .deleted = true});
  account.addMail(
      {.from = "dario@example.org", .subject = "Spam", .date = kNow - kDay, .junk = true});
  // Fifteen days old, beyond the 14-day window.
  account.addMail({.from = "dario@example.org", .subject = "Vecchia", .date = kNow - 15 * kDay});
  const std::string question = account.addMail(
      {.from = "dario@example.org", .subject = "Domanda?", .date = kNow - 9 * kHour});
  // The sent reply is dated an hour after the question (8 h ago against 9 h) and references its
  // uid, so the question counts as answered.
  account.addSentMail("dario@example.org", kNow - 8 * kHour, "Re: Domanda?", question);
}

// Both layouts must give the same debts, text and counts.
TEST(EvolutionSource, OnlyPeopleWaitingOnTheUserBecomeDebtsInBothLayouts) {
  for (Layout layout : {Layout::kFolderTables, Layout::kMessagesTables}) {
    SCOPED_TRACE(layout == Layout::kFolderTables ? "3.46" : "3.58");
    FixtureHome home;
    EvolutionMailAccount account(home.path(), "acc", layout);
    addEveryKindOfThread(account);
    account.close();

    ScanContext context;
    std::vector<Debt> debts = debtsOf(home, &context);
    ASSERT_EQ(debts.size(), 2u);
    const Debt& bruno = debts[0];
    EXPECT_EQ(bruno.who, "Bruno, il vicino");
    EXPECT_EQ(bruno.text, "Il contratto — Me lo firmi?");
    EXPECT_EQ(bruno.handle, "bruno@example.net");
    const Debt& anna = debts[1];
    EXPECT_EQ(anna.channel, "Email");
    EXPECT_EQ(anna.who, "Anna Bianchi");
    // The preview's line break and runs of spaces collapse to single spaces, and subject and
    // preview are joined with " — ".
    EXPECT_EQ(anna.text, "Cena sabato? — Ciao Mario, vieni a cena sabato?");
    EXPECT_TRUE(anna.asks);
    EXPECT_DOUBLE_EQ(anna.date, kNow - 5 * kHour);
    EXPECT_EQ(anna.unread, 2);
    EXPECT_EQ(anna.link, "folder://acc/INBOX#3");
    // Anna, the stranger, Bruno, the list, and the thread answered since.
    EXPECT_EQ(context.read.at("Email"), 5);
    // The streamed front() is evaluated only when the expectation fails, that is, when problems is
    // not empty.
    EXPECT_TRUE(context.problems.empty()) << context.problems.front();
  }
}

// The identity's own address and aliases are given in mixed case. Mails from them give no debt,
// even though the user has sent mail to those aliases.
TEST(EvolutionSource, TheUsersAddressesAndAliasesAreNeverDebts) {
  FixtureHome home;
  EvolutionMailAccount account(home.path(), "acc", Layout::kFolderTables, "me@example.org",
                               "Mario Lavoro <Mario.Lavoro@example.com>, altro@example.it");
  account.addSentMail("mario.lavoro@example.com, altro@example.it", kNow - 2 * kDay);
  account.addMail(
      {.from = "Mario <mario.lavoro@example.com>", .subject = "Nota", .date = kNow - kHour});
  account.addMail({.from = "altro@example.it", .subject = "Nota", .date = kNow - kHour});
  account.close();
  EXPECT_TRUE(debtsOf(home).empty());
}

TEST(EvolutionSource, FoldersNamedWithQuotesOrSpacesAreRead) {
  FixtureHome home;
  EvolutionMailAccount account(home.path(), "acc", Layout::kFolderTables);
  account.addSentMail("anna@example.org", kNow - 2 * kDay);
  account.addMail({.from = "anna@example.org", .subject = "Uno?", .date = kNow - kHour});
  // A folder name carrying double quotes, a single quote and SQL text must be read as a plain
  // name, with no problem and the Inbox debt still found.
  account.addFolder("Cartella \"strana\" ');DROP TABLE folders;--");
  account.addFolder("Posta in arrivo vecchia");
  account.close();
  ScanContext context;
  EXPECT_EQ(debtsOf(home, &context).size(), 1u);
  EXPECT_TRUE(context.problems.empty()) << context.problems.front();
}

// "a-rotto" sorts before "b-buono", so the broken summary is met first and must not stop the good
// one. Each case lists the exact problem lines expected.
TEST(EvolutionSource, ABrokenSummaryGivesItsLineAndTheOtherAccountsAreRead) {
  const struct {
    const char* name;
    std::function<void(EvolutionMailAccount&)> damage;
    std::vector<std::string> problems;
  } cases[] = {
      {"another application's database",
       [](EvolutionMailAccount& a) { a.exec("DROP TABLE folders"); },
       {"SQL: no such table: folders", "Evolution: lo schema del database è cambiato"}},
      {"not a database",
       [](EvolutionMailAccount& a) {
         // The fixture's connection is closed before the file is overwritten with 4096 bytes that
         // are no SQLite header.
         a.close();
         std::ofstream(a.summaryPath()) << std::string(4096, 'x');
       },
       {"folders.db: non è un database"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureHome home;
    EvolutionMailAccount broken(home.path(), "a-rotto");
    broken.addMail({.from = "x@example.org", .subject = "x", .date = kNow - kHour});
    c.damage(broken);
    broken.close();
    EvolutionMailAccount good(home.path(), "b-buono");
    good.addSentMail("anna@example.org", kNow - 2 * kDay);
    good.addMail({.from = "anna@example.org", .subject = "Ci sei?", .date = kNow - kHour});
    good.close();
    ScanContext context;
    std::vector<Debt> debts = debtsOf(home, &context);
    ASSERT_EQ(debts.size(), 1u);
    EXPECT_EQ(debts[0].text, "Ci sei?");
    EXPECT_EQ(context.problems, c.problems);
  }
}

// A part value holds the Message-ID hash pair, then a count, then that many reference pairs. In "1
// 2 2 3 4 5 6", (1,2) is the id and a count of 2 is followed by (3,4) and (5,6). A zero id drops
// the references too. A count larger than the pairs present yields only the pairs that are there.
TEST(EvolutionSource, ThreadHashesAreReadFromThePartValue) {
  const struct {
    const char* part;
    std::vector<std::pair<uint64_t, uint64_t>> hashes;
  } cases[] = {
      {"1 2 0", {{1, 2}}},
      {"1 2 2 3 4 5 6", {{1, 2}, {3, 4}, {5, 6}}},
      {"18446744073709551615 7 1 8 9", {{18446744073709551615ull, 7}, {8, 9}}},
      {"1 2 3 3 4", {{1, 2}, {3, 4}}},  // fewer references than announced
      {"0 0 1 3 4", {}},                // no Message-ID
      {"", {}},
      {"x y", {}},
      {"1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ(threadHashes(c.part), c.hashes);
  }
}

TEST(EvolutionAccounts, AliasesAndMailboxesGiveTheirAddresses) {
  // The empty piece between ",," is skipped, and the comma inside "Rossi, M" does not split.
  EXPECT_EQ(aliasAddresses("Mario <Mario@Example.org>, altro@example.it,, \"Rossi, M\" <m@x.it>"),
            (std::vector<std::string>{"mario@example.org", "altro@example.it", "m@x.it"}));
  EXPECT_EQ(mailboxName("\"Rossi, Anna\" <anna@example.org>"), "Rossi, Anna");
  EXPECT_EQ(mailboxName("anna@example.org"), "");
  EXPECT_EQ(mailboxAddress(" Anna <Anna@Example.org> "), "anna@example.org");
}

TEST(EvolutionSource, TheProgramListsItsDebtsAndEachSummary) {
  FixtureHome home;
  // The preferences turn the other sources off, so only Evolution's debts are listed.
  home.write(".config/orlea-zirta/preferences.json",
             R"({"messages": false, "whatsapp": false, "groups": false, "calls": false})");
  // The program reads its own clock, so mails are dated from the current second.
  const double now = std::floor(nowSeconds());
  {
    EvolutionMailAccount old(home.path(), "a-vecchio", Layout::kFolderTables);
    addEveryKindOfThread(old, now);
    EvolutionMailAccount fresh(home.path(), "b-nuovo", Layout::kMessagesTables, "io@example.it");
    fresh.addSentMail("eva@example.org", now - kDay);
    fresh.addMail({.from = "Eva <eva@example.org>", .subject = "Domani?", .date = now - kHour});
  }
  testing::RunResult json = testing::runProgram(testing::zirtaExe(), {"--json"}, home.path());
  ASSERT_EQ(json.status, 0);
  std::optional<nlohmann::json> report = parseJSON(json.out);
  ASSERT_TRUE(report);
  std::vector<std::string> who;
  for (const auto& d : (*report)["elenco"]) who.push_back(d.value("chi", ""));
  EXPECT_EQ(who, (std::vector<std::string>{"Bruno, il vicino", "Anna Bianchi", "Eva"}));

  testing::RunResult sources = testing::runProgram(testing::zirtaExe(), {"--fonti"}, home.path());
  // The fixture builds the accounts under the cache of remote accounts.
  const std::string cache = (home.path() / ".cache/evolution/mail").string();
  // The old account's newest mail is Anna's reply, 3 h ago, with 5 unread threads; the new one has
  // Eva's single thread.
  for (const std::string& line :
       {"Evolution (" + cache +
            "/a-vecchio/folders.db): una tabella per cartella (fino a 3.56), "
            "ultima email 3 h fa, thread non letti: 5\n",
        "Evolution (" + cache +
            "/b-nuovo/folders.db): tabelle messages_N (da 3.58), ultima email "
            "1 h fa, thread non letti: 1\n"}) {
    EXPECT_NE(sources.out.find(line), std::string::npos) << sources.out;
  }
}

}  // namespace
}  // namespace zirta
