/*
 * Tests mailDebts and mailLink against a FixtureHome that writes a Mail index, the user's sent
 * mail and vCards. Every run goes through debtsOf at the fixed kNow, and the checks cover the
 * debts together with the context's read counts and problems. Whether a thread becomes a debt
 * depends on its sender being written to or on the thread sitting in an Important mailbox without
 * bulk marks, and also on it being unread, in the inbox, not deleted and inside the look-back. The
 * remaining tests cover link escaping, the staleness warning, a changed schema and a missing Mail
 * folder.
 */
#include "zirta/sources/mail.h"

#include <gtest/gtest.h>

#include "testing/fixture_home.h"

namespace zirta {
namespace {

using testing::FixtureHome;
using testing::MailMessage;
using testing::Store;

// A fixed clock makes every date offset and day count in the expectations exact.
constexpr double kNow = 1780000000;
constexpr double kHour = 3600;
constexpr double kDay = 86400;

// Scans with a fresh context at kNow; when `out` is given, the context is moved there so read
// counts and problems can be checked.
std::vector<Debt> debtsOf(FixtureHome& home, ScanContext* out = nullptr) {
  ScanContext context(home.path(), kNow);
  std::vector<Debt> debts = mailDebts(context);
  if (out != nullptr) *out = std::move(context);
  return debts;
}

TEST(MailSource, AThreadFromAKnownCorrespondentIsADebt) {
  FixtureHome home;
  home.addSentMail({"Luca@Example.com"}, kNow - 10 * kDay);
  int64_t thread = home.addMail({.from = "Luca@Example.com",
                                 .fromName = "\u2068Luca Verdi\u2069",
                                 .subject = "Cena",
                                 .summary = "Quando vieni?",
                                 .date = kNow - 5 * kHour,
                                 .messageId = "<old@example.com>"});
  // Which message of a thread lends the subject is up to SQLite: keep them alike.
  home.addMail({.from = "Luca@Example.com",
                .subject = "Cena",
                .summary = "Quando vieni?",
                .date = kNow - 2 * kHour,
                .urgent = true,
                .messageId = "<new.1@example.com>",
                .conversation = thread});
  // A read message in the same thread neither raises the unread count nor lends its "Re:" subject.
  home.addMail({.from = "Luca@Example.com",
                .subject = "Re: Cena",
                .date = kNow - 1 * kHour,
                .read = true,
                .messageId = "<read@example.com>",
                .conversation = thread});

  ScanContext context;
  std::vector<Debt> debts = debtsOf(home, &context);
  ASSERT_EQ(debts.size(), 1u);
  const Debt& d = debts[0];
  EXPECT_EQ(d.channel, "Email");
  EXPECT_EQ(d.who, "Luca Verdi");
  EXPECT_EQ(d.text, "Cena — Quando vieni?");
  EXPECT_TRUE(d.asks);
  EXPECT_DOUBLE_EQ(d.date, kNow - 5 * kHour);
  // Two unread messages, while the read one is left out of the count.
  EXPECT_EQ(d.unread, 2);
  EXPECT_EQ(d.handle, "luca@example.com");
  // The link comes from the newest unread message; '<' becomes %3C, '.' becomes %2E and '@'
  // becomes %40.
  EXPECT_EQ(d.link, "message://%3Cnew%2E1%40example%2Ecom%3E");
  EXPECT_TRUE(d.mailUrgent);
  // Three messages form one thread, so the count is 1.
  EXPECT_EQ(context.read.at("Email"), 1);
  EXPECT_TRUE(context.problems.empty());
}

TEST(MailSource, OnlyPeopleWaitingOnTheUserBecomeDebts) {
  const std::string important = "[Gmail]/Importanti";
  const struct {
    const char* name;
    MailMessage mail;
    // Sent mail to the sender three days before kNow.
    bool known;  // the user has written to the sender
    bool debt;
  } cases[] = {
      {"known", {.from = "anna@example.com"}, true, true},
      {"stranger", {.from = "anna@example.com"}, false, false},
      {"known noreply", {.from = "NoReply@shop.example"}, true, false},
      {"known info@", {.from = "info@studio.example"}, true, false},
      {"important", {.from = "anna@example.com", .mailboxes = {"INBOX", important}}, false, true},
      {"important English",
       {.from = "anna@example.com", .mailboxes = {"INBOX", "Important"}},
       false,
       true},
      {"important list",
       {.from = "anna@example.com", .listIdHash = 77, .mailboxes = {"INBOX", important}},
       false,
       false},
      {"important bulk",
       {.from = "anna@example.com", .unsubscribeType = 1, .mailboxes = {"INBOX", important}},
       false,
       false},
      {"important automated",
       {.from = "anna@example.com", .automated = 1, .mailboxes = {"INBOX", important}},
       false,
       false},
      {"important newsletter",
       {.from = "newsletter@example.com", .mailboxes = {"INBOX", important}},
       false,
       false},
      {"not in the inbox", {.from = "anna@example.com", .mailboxes = {"Archivio"}}, true, false},
      {"read", {.from = "anna@example.com", .read = true}, true, false},
      {"deleted", {.from = "anna@example.com", .deleted = true}, true, false},
  };
  // Each case gets its own home, so sent mail and mailboxes never carry over from one case to the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureHome home;
    if (c.known) home.addSentMail({c.mail.from}, kNow - 3 * kDay);
    MailMessage mail = c.mail;
    mail.subject = "Oggetto";
    mail.date = kNow - kHour;
    home.addMail(mail);
    ScanContext context;
    EXPECT_EQ(debtsOf(home, &context).size(), c.debt ? 1u : 0u);
    // Every unread inbox thread counts, debt or not.
    EXPECT_EQ(context.read.at("Email"),
              !mail.read && !mail.deleted && mail.mailboxes.front() == "INBOX" ? 1 : 0);
  }
}

TEST(MailSource, OldThreadsAndTheUsersOwnMailAreLeftOut) {
  FixtureHome home;
  home.addSentMail({"anna@example.com"}, kNow - 20 * kDay);
  // Fifteen days old lies outside the look-back, while the thirteen-day message below lies inside
  // it.
  home.addMail({.from = "anna@example.com", .subject = "Vecchia", .date = kNow - 15 * kDay});
  // The user's own address is left out even though the user never wrote to it.
  home.addMail({.from = "user@example.com", .subject = "Nota a me", .date = kNow - kHour});
  home.addMail({.from = "anna@example.com", .subject = "Nuova", .date = kNow - 13 * kDay});
  std::vector<Debt> debts = debtsOf(home);
  ASSERT_EQ(debts.size(), 1u);
  EXPECT_EQ(debts[0].text, "Nuova");
}

TEST(MailSource, EmptySummaryLeavesTheSubjectAloneAndAsksOnSubjectAndSpace) {
  FixtureHome home;
  home.write(".local/share/contacts/a.vcf",
             "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Bianchi;Carla;;;\r\nEMAIL:carla@example.com\r\n"
             "END:VCARD\r\n");
  // "CARLA" here against "carla" in the vCard shows that both the known-sender match and the
  // contact lookup ignore case.
  home.addSentMail({"CARLA@example.com", "dario@example.com"}, kNow - 3 * kDay);
  // "puoi " is an ask phrase only with its trailing space, which the joining space gives.
  home.addMail({.from = "CARLA@example.com", .subject = "Puoi", .date = kNow - kHour});
  home.addMail({.from = "dario@example.com", .subject = "Saluti", .date = kNow - kHour});
  std::vector<Debt> debts = debtsOf(home);
  ASSERT_EQ(debts.size(), 2u);
  // Debts keep the database's order, so Carla's thread comes first.
  EXPECT_EQ(debts[0].text, "Puoi");
  // "Puoi" alone is an ask only because asksSomething sees "Puoi " with the joining space.
  EXPECT_TRUE(debts[0].asks);
  EXPECT_EQ(debts[0].who, "Carla Bianchi");
  // This message has no Message-ID, so the link stays empty.
  EXPECT_EQ(debts[0].link, "");
  EXPECT_FALSE(debts[0].mailUrgent);
  EXPECT_FALSE(debts[1].asks);
  // Dario has no vCard, so his address serves as the name.
  EXPECT_EQ(debts[1].who, "dario@example.com");
}

TEST(MailSource, LinkEscapesEverythingButLettersAndDigits) {
  const struct {
    const char* id;
    const char* link;
  } cases[] = {
      {"<CAF-x_y.z~w+1@mail.example>", "message://%3CCAF%2Dx%5Fy%2Ez%7Ew%2B1%40mail%2Eexample%3E"},
      {"abc123", "message://abc123"},
      {"è /?%", "message://%C3%A8%20%2F%3F%25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(mailLink(c.id), c.link);
  }
}

TEST(MailSource, WarnsWhenMailHasReceivedNothingForTwoDays) {
  const struct {
    double hoursAgo;
    const char* line;  // nullptr: no warning
  } cases[] = {
      {47, nullptr},
      {49, "Mail non riceve posta da 2 giorni: aprila per aggiornare le email"},
      {24 * 9 + 1, "Mail non riceve posta da 9 giorni: aprila per aggiornare le email"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hoursAgo);
    FixtureHome home;
    // The message is read, so it makes no debt and only the staleness check acts on it.
    home.addMail({.from = "x@example.com", .date = kNow - c.hoursAgo * kHour, .read = true});
    ScanContext context;
    debtsOf(home, &context);
    EXPECT_EQ(context.problems,
              c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
  }

  // A Mail store with no messages has a NULL latest date, so there is no warning, and the count
  // query still returns 0.
  FixtureHome empty;
  empty.create(Store::Mail);
  ScanContext context;
  EXPECT_TRUE(debtsOf(empty, &context).empty());
  EXPECT_TRUE(context.problems.empty());
  EXPECT_EQ(context.read.at("Email"), 0);
}

TEST(MailSource, AChangedSchemaIsReportedAndTheCountsStillRun) {
  FixtureHome home;
  home.addSentMail({"anna@example.com"}, kNow - 3 * kDay);
  home.addMail({.from = "anna@example.com", .subject = "Ciao", .date = kNow - 3 * kDay});
  home.exec(Store::Mail, "DROP TABLE summaries");
  ScanContext context;
  EXPECT_TRUE(debtsOf(home, &context).empty());
  // The problems arrive in order: the SQL error from prepare, then the schema line, then the
  // staleness line from the latest-date query.
  ASSERT_EQ(context.problems.size(), 3u);
  EXPECT_EQ(context.problems[0], "SQL: no such table: summaries");
  EXPECT_EQ(context.problems[1], "Mail: lo schema del database è cambiato");
  EXPECT_EQ(context.problems[2],
            "Mail non riceve posta da 3 giorni: aprila per aggiornare le email");
  // The count query does not use the dropped table, so it still reports the unread thread.
  EXPECT_EQ(context.read.at("Email"), 1);
}

TEST(MailSource, WithoutAMailFolderOnlyTheFolderProblem) {
  FixtureHome home;
  ScanContext context;
  EXPECT_TRUE(debtsOf(home, &context).empty());
  EXPECT_EQ(context.problems, std::vector<std::string>{"Mail: nessuna cartella ~/Library/Mail/V*"});
  // mailDebts returns before any query when the folder is missing, so no count is written.
  EXPECT_FALSE(context.read.contains("Email"));
}

}  // namespace
}  // namespace zirta
