/*
 * Tests the two source reports and `sourceAge` against fixture homes built in a temporary
 * directory. Each report runs on a fresh `ScanContext`, its output is split into lines, and the
 * lines are compared one by one with the expected text. Table lines end with "…*" in the
 * expectations and are only compared by their start. Ages are computed against a fixed clock,
 * except where SQLite itself asks for the time.
 */
#include "zirta/sources/diagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "testing/fixture_home.h"

namespace zirta {
namespace {

using testing::FixtureHome;
using testing::Store;

// Fixed clock for every age and window in these tests, so expected texts such as "1 h fa" do not
// depend on when the test runs.
constexpr double kNow = 1780000000;
constexpr double kMinute = 60;
constexpr double kHour = 3600;
constexpr double kDay = 86400;
// Appended to the "Mail è aperta" line whether the answer is yes or no, as both source report
// tests expect.
constexpr const char* kMailOpenTail =
    " (se è chiusa, Gmail non arriva finché Orlea non la apre prima della orlea)";

// `std::getline` drops the final newline without adding an empty line, so the vectors hold exactly
// the report's lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> schemaOf(const std::filesystem::path& home, double now = kNow) {
  // A new context per report, so problems left by one report never reach the next.
  ScanContext context(home, now);
  std::ostringstream out;
  printSchema(out, context);
  return lines(out.str());
}

std::vector<std::string> sourcesOf(const std::filesystem::path& home, bool mailRunning) {
  ScanContext context(home, kNow);
  std::ostringstream out;
  printSources(out, context, mailRunning);
  return lines(out.str());
}

// Table lines list columns that depend on the application's version: only their start is fixed.
void expectLines(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
  // Sizes are checked first, with every line printed, because a missing or extra line shifts all
  // later comparisons.
  ASSERT_EQ(got.size(), expected.size()) << ::testing::PrintToString(got);
  for (size_t i = 0; i < got.size(); ++i) {
    if (expected[i].ends_with("…*")) {
      // "…" takes several bytes in UTF-8, so the suffix length comes from the string itself rather
      // than a character count. A line such as "esempio message-id: <ABCDEFGHIJK…" ends with "…"
      // but not "…*", so it is compared exactly.
      std::string start = expected[i].substr(0, expected[i].size() - std::string("…*").size());
      EXPECT_TRUE(got[i].starts_with(start)) << got[i] << "\n does not start with " << start;
    } else {
      EXPECT_EQ(got[i], expected[i]);
    }
  }
}

// Minutes are truncated down: 59.9 gives "59 min fa" and 1439.9 gives "23 h fa". 49 × 60 = 2940
// minutes is 2.04 days, so it gives "2 giorni fa". A date in the future is not clamped: -5 gives
// "-5 min fa".
TEST(SourceDiagnostics, AgeTextOfTheNewestItem) {
  const struct {
    std::optional<double> minutesAgo;
    const char* text;
  } cases[] = {
      {0, "0 min fa"},          {59.9, "59 min fa"}, {60, "1 h fa"},
      {90, "1 h fa"},           {1439.9, "23 h fa"}, {1440, "1 giorni fa"},
      {49 * 60, "2 giorni fa"}, {-5, "-5 min fa"},   {std::nullopt, "mai"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<double> date;
    // An empty case leaves `date` unset, and the age text is then "mai".
    if (c.minutesAgo) date = kNow - *c.minutesAgo * kMinute;
    EXPECT_EQ(sourceAge(date, kNow), c.text);
  }
}

TEST(SourceDiagnostics, SchemaReportOfAFullHome) {
  // The Mail counts of the last 30 days ask SQLite for the time: use the real clock.
  const double now = std::trunc(nowSeconds());
  FixtureHome home;
  // The chats cover session types 0 (by default), 1, 3, 4 and 5, plus an archived one. Types 3 and
  // up are also listed one by one with the part of the jid after '@', and an empty part when there
  // is none. An unread count of -1 is printed as -1. The archived chat is left out of the type 0
  // count and reported only on the "in archivio" line.
  home.addWhatsAppChat({.jid = "393331234567@s.whatsapp.net", .name = "Anna", .unread = 2}, {});
  home.addWhatsAppChat({.jid = "1@g.us", .name = "Amici", .unread = 5, .sessionType = 1}, {});
  home.addWhatsAppChat({.jid = "status@broadcast", .name = "Stato", .unread = 1, .sessionType = 3},
                       {});
  home.addWhatsAppChat(
      {.jid = "120363@newsletter", .name = "Canale", .unread = -1, .sessionType = 4}, {});
  home.addWhatsAppChat({.jid = "senza-dominio", .name = "Strano", .unread = 2, .sessionType = 5},
                       {});
  home.addWhatsAppChat(
      {.jid = "393330000001@s.whatsapp.net", .name = "Vecchia", .unread = 4, .archived = true}, {});
  // Only the first call is neither answered nor originated, which is why the report shows "perse
  // 1". Its fraction .75 appears in the last-call value.
  home.addCall({.address = "+39 333 123 4567", .date = 1780000000.75});
  home.addCall({.address = "+39 333 123 4567", .date = 1779990000, .answered = true});
  home.addCall({.address = "+39 333 123 4567", .date = 1779980000, .originated = true});
  // Only the sent mail of 2 days ago falls in the 30-day count. Anna and Bruno become people the
  // user has written to, so the mail from "altro" is not counted among known senders. Of the two
  // known mails, only Anna's is unread.
  home.addSentMail({"anna@example.com"}, now - 40 * kDay);
  home.addSentMail({"bruno@example.com"}, now - 2 * kDay);
  home.addMail({.from = "anna@example.com", .subject = "Ciao", .date = now - kDay});
  home.addMail(
      {.from = "bruno@example.com", .subject = "Re", .date = now - 5 * kDay, .read = true});
  home.addMail({.from = "altro@example.com",
                .subject = "Offerta",
                .date = now - kHour,
                .messageId = "<ABCDEFGHIJKLMNOP@example.com>"});

  // The report prints its times as whole seconds, so the expectations are built from truncated
  // integers.
  const std::string n = std::to_string(static_cast<int64_t>(now));
  const std::string latest = std::to_string(static_cast<int64_t>(now - kHour));
  expectLines(
      schemaOf(home.path(), now),
      {
          "== " + home.dbPath(Store::WhatsApp).string(),
          "ZWACHATSESSION: Z_PK, …*",
          "ZWAMESSAGE: Z_PK, …*",
          "ZWAGROUPMEMBER: Z_PK, …*",
          "ZWAMESSAGEINFO: Z_PK, …*",
          "non letti: tipo 0 → 1 chat, 2 messaggi",
          "non letti: tipo 1 → 1 chat, 5 messaggi",
          "non letti: tipo 3 → 1 chat, 1 messaggi",
          "non letti: tipo 4 → 1 chat, -1 messaggi",
          "non letti: tipo 5 → 1 chat, 2 messaggi",
          "  tipo 3: Stato [broadcast] 1",
          "  tipo 4: Canale [newsletter] -1",
          "  tipo 5: Strano [] 2",
          "non letti in archivio: 1 chat",
          "== " + home.dbPath(Store::Mail).string(),
          "messages: ROWID, …*",
          "addresses: ROWID, address, comment",
          "recipients: ROWID, message, address, …*",
          "mailboxes: ROWID, url, …*",
          "subjects: ROWID, subject",
          "message_global_data: ROWID, …*",
          "esempio message-id: <ABCDEFGHIJK…",
          "tabelle: …*",
          "ultima ricezione " + latest + ", ultimo invio " + latest + ", messaggi 5, ora " + n,
          "inviate negli ultimi 30 giorni: 1",
          "email da persone note: totale 2, ultimi 30 giorni 2, non lette 1",
          "labels: message_id, mailbox_id",
          "imap://user%40example.com/Posta%20inviata 2",
          "imap://user%40example.com/INBOX 3",
          "== " + home.dbPath(Store::Calls).string(),
          "ZCALLRECORD: Z_PK, …*",
          "chiamate 3, perse 1, ultima 801692800.75",
      });
}

TEST(SourceDiagnostics, SchemaReportEndsWithTheProblems) {
  FixtureHome home;
  home.addWhatsAppChat({.jid = "1@g.us", .unread = 5, .sessionType = 1}, {});
  // Dropping the table empties its column line, and the three queries that use it each leave the
  // same problem. Duplicates are not merged, so the message appears three times.
  home.exec(Store::WhatsApp, "DROP TABLE ZWACHATSESSION");
  // A calls database with no rows still gets its section, with zero counts and "ultima 0".
  home.create(Store::Calls);
  const std::string missing = "! SQL: no such table: ZWACHATSESSION";
  // The problems come after every database section, in the order they were met. The missing Mail
  // folder comes last because Mail is read after WhatsApp.
  expectLines(schemaOf(home.path()), {
                                         "== " + home.dbPath(Store::WhatsApp).string(),
                                         "ZWACHATSESSION: ",
                                         "ZWAMESSAGE: Z_PK, …*",
                                         "ZWAGROUPMEMBER: Z_PK, …*",
                                         "ZWAMESSAGEINFO: Z_PK, …*",
                                         "== " + home.dbPath(Store::Calls).string(),
                                         "ZCALLRECORD: Z_PK, …*",
                                         "chiamate 0, perse 0, ultima 0",
                                         missing,
                                         missing,
                                         missing,
                                         "! Mail: nessuna cartella ~/Library/Mail/V*",
                                     });

  // With no databases at all, only the problem lines remain, in the order WhatsApp, Mail, calls.
  FixtureHome empty;
  const std::string notFound = "non trovato in " + empty.path().string();
  EXPECT_EQ(
      schemaOf(empty.path()),
      (std::vector<std::string>{
          "! ChatStorage.sqlite: " + notFound +
              "/Library/Group Containers/group.net.whatsapp.WhatsApp.shared",
          "! Mail: nessuna cartella ~/Library/Mail/V*",
          "! CallHistory.storedata: " + notFound + "/Library/Application Support/CallHistoryDB",
      }));
}

TEST(SourceDiagnostics, SourceReportOfAFullHome) {
  FixtureHome home;
  // Only "nuovo" (90 minutes ago) and the group's "x" count as received in the last 24 hours:
  // "vecchio" is 30 hours old and "mio" was sent by the user. The newest item, 90 minutes ago,
  // reads "1 h fa".
  home.addWhatsAppChat({.jid = "393331234567@s.whatsapp.net", .name = "Anna", .unread = 2},
                       {{.text = "vecchio", .date = kNow - 30 * kHour},
                        {.text = "mio", .date = kNow - 2 * kHour, .fromMe = true},
                        {.text = "nuovo", .date = kNow - 90 * kMinute}});
  home.addWhatsAppChat({.jid = "1@g.us", .name = "Amici", .unread = 3, .sessionType = 1},
                       {{.text = "x", .date = kNow - 3 * kHour}});
  // The newest message is 49 hours old, so it reads "2 giorni fa". The read message is left out of
  // the unread total.
  home.addChat("+393331234567", {{.text = "letto", .date = kNow - 3 * kDay, .read = true},
                                 {.text = "ciao", .date = kNow - 49 * kHour}});
  // Each `setMailAccount` call applies to the mails added after it, which gives two mailboxes. The
  // long address shows the 70-character cut.
  home.setMailAccount("un.indirizzo.davvero.molto.lungo.per.la.prova@example-azienda.com");
  home.addSentMail({"anna@example.com"}, kNow - 2 * kDay);
  home.addMail({.from = "anna@example.com", .date = kNow - 59 * kMinute});
  home.addMail({.from = "anna@example.com", .date = kNow - 2 * kHour, .read = true});
  home.addMail({.from = "anna@example.com", .date = kNow - 2 * kDay});
  home.setMailAccount("io@example.com");
  // Of the mails received in the last 24 hours, only the one from 59 minutes ago is counted: the
  // 2-hour one is read, the 3-hour one is deleted, and the 2-day one is outside the window.
  home.addMail({.from = "anna@example.com", .date = kNow - 3 * kHour, .deleted = true});
  // The newer call is 3 days and 1 hour old, so it reads "3 giorni fa".
  home.addCall({.address = "3331234567", .date = kNow - 3 * kDay - kHour});
  home.addCall({.address = "3331234567", .date = kNow - 4 * kDay});

  expectLines(
      sourcesOf(home.path(), true),
      {
          "WhatsApp: ultimo messaggio 1 h fa, ricevuti nelle ultime 24 h: 2",
          "   chat con non letti, tipo 0 (0 chat, 1 gruppo, 3+ stati/canali): 1 chat, 2 "
          "messaggi",
          "   chat con non letti, tipo 1 (0 chat, 1 gruppo, 3+ stati/canali): 1 chat, 3 "
          "messaggi",
          "Messaggi: ultimo messaggio 2 giorni fa, non letti in totale: 1",
          "Mail (anche Gmail): ultima email ricevuta 59 min fa, non lette arrivate nelle "
          "ultime 24 h: 1",
          // In SQLite's order; cut to 70 characters.
          "   casella: imap://io@example.com/INBOX",
          "   casella: imap://un.indirizzo.davvero.molto.lungo.per.la.prova@example-azienda.c",
          "Chiamate: ultima 3 giorni fa, in archivio 2",
          std::string("Mail è aperta: sì") + kMailOpenTail,
      });
}

TEST(SourceDiagnostics, SourceReportOfAnEmptyHome) {
  FixtureHome home;
  // Missing databases give "non leggibile" lines, and the calls line is absent entirely.
  expectLines(sourcesOf(home.path(), false), {
                                                 "WhatsApp: database non leggibile",
                                                 "Messaggi: database non leggibile",
                                                 "Mail: indice non leggibile",
                                                 std::string("Mail è aperta: no") + kMailOpenTail,
                                             });
  // Databases without rows have no newest item to date.
  for (Store store : {Store::WhatsApp, Store::Messages, Store::Mail, Store::Calls}) {
    // Empty databases open, so every source gets its line back, with "mai" and zero counts.
    home.create(store);
  }
  expectLines(sourcesOf(home.path(), false),
              {
                  "WhatsApp: ultimo messaggio mai, ricevuti nelle ultime 24 h: 0",
                  "Messaggi: ultimo messaggio mai, non letti in totale: 0",
                  "Mail (anche Gmail): ultima email ricevuta mai, non lette arrivate nelle ultime "
                  "24 h: 0",
                  "Chiamate: ultima mai, in archivio 0",
                  std::string("Mail è aperta: no") + kMailOpenTail,
              });
}

}  // namespace
}  // namespace zirta
