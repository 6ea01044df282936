/*
 * Fills a fixture Mail index and checks the account and mailbox found for each identifier. Its
 * messages have Message-IDs that carry quotes and statement fragments, one message sits in two
 * mailboxes, and two mailbox URLs lack a host or a path. A second test covers a home with no index
 * and one whose index file is not a database.
 */
#include "zirta/replies/mail_location.h"

#include <gtest/gtest.h>

#include "testing/fixture_home.h"

namespace zirta {
namespace {

using testing::FixtureHome;
using testing::Store;

constexpr double kNow = 1780000000;

void addMail(FixtureHome& home, const std::string& messageId,
             const std::vector<std::string>& mailboxes) {
  home.addMail({.from = "anna@example.com",
                .subject = "Cena",
                .date = kNow,
                .messageId = messageId,
                .mailboxes = mailboxes});
}

TEST(MailLocation, FindsTheAccountAndMailboxOfTheMessage) {
  FixtureHome home;
  // The fixture stores Message-IDs with their brackets, while lookups below pass them bare.
  addMail(home, "<plain@example.com>", {"Archivio"});
  addMail(home, "<O'Brien.1@example.com>", {"[Gmail]/Importanti"});
  addMail(home, "<x' OR '1'='1>", {"Lavoro"});
  addMail(home, "<a\"b'); DROP TABLE messages; --@example.com>", {"Posta inviata"});
  // The same message in two mailboxes: the inbox wins.
  addMail(home, "<both@example.com>", {"Archivio"});
  addMail(home, "<both@example.com>", {"INBOX"});
  addMail(home, "<nohost@example.com>", {"local:///Cartella"});
  addMail(home, "<nopath@example.com>", {"imap://ABCD-1234"});
  // The fixture is closed before any lookup opens the index.
  home.close();

  const struct {
    const char* id;
    std::optional<std::string> account;
    std::optional<std::string> mailbox;
  } cases[] = {
      {"plain@example.com", "user@example.com", "Archivio"},
      {"O'Brien.1@example.com", "user@example.com", "Importanti"},
      // Identifiers are values, never statement text: a quote cannot widen the match...
      {"x' OR '1'='1", "user@example.com", "Lavoro"},
      {"nobody' OR 1=1 OR '", std::nullopt, std::nullopt},
      {"plain@example.com> ' OR 1=1 --", std::nullopt, std::nullopt},
      // ...nor end the statement early.
      {"a\"b'); DROP TABLE messages; --@example.com", "user@example.com", "Posta inviata"},
      {"both@example.com", "user@example.com", "INBOX"},
      {"nohost@example.com", std::nullopt, std::nullopt},
      {"nopath@example.com", "ABCD-1234", std::nullopt},
      {"missing@example.com", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    MailLocation location = mailLocation(c.id, home.path());
    EXPECT_EQ(location.account, c.account);
    EXPECT_EQ(location.mailbox, c.mailbox);
  }
}

TEST(MailLocation, GivesNothingWithoutAReadableIndex) {
  FixtureHome noMail;
  EXPECT_FALSE(mailLocation("a@b", noMail.path()).account);

  FixtureHome broken;
  // A file at the index path that is not a database must give no account rather than an error.
  broken.write("Library/Mail/V10/MailData/Envelope Index", "not a database");
  EXPECT_FALSE(mailLocation("a@b", broken.path()).account);
}

}  // namespace
}  // namespace zirta
