/*
 * End-to-end tests of the Thunderbird mail source. Each test builds a fixture home and fills one
 * or more profiles through testing::ThunderbirdProfile, adding sent and received mail to the
 * index, writing prefs.js, or damaging the index. It then scans every root from thunderbirdRoots
 * with thunderbirdDebts through debtsOf, and checks the debts, the unread count kept in the
 * ScanContext and its problem lines. The last test runs the built program on such a home and reads
 * its JSON report and its source list.
 */
#include "zirta/sources/thunderbird.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <fstream>

#include "testing/fixture_home.h"
#include "testing/temp_home.h"
#include "testing/thunderbird_profile.h"
#include "zirta/core/json_text.h"
#include "zirta/platform/files.h"

namespace zirta {
namespace {

using testing::FixtureHome;
using testing::GlodaMail;
using testing::ThunderbirdProfile;

// A fixed clock, in seconds, so every mail date and age in the fixtures is exact; kHour and kDay
// are in seconds too.
constexpr double kNow = 1780000000;
constexpr double kHour = 3600;
constexpr double kDay = 86400;

// One ScanContext serves all the roots, so problems and read counts add up across them and debts
// arrive in root order. The context is moved into `out` only when the caller asks for it.
std::vector<Debt> debtsOf(const FixtureHome& home, ScanContext* out = nullptr) {
  ScanContext context(home.path(), kNow);
  std::vector<Debt> debts;
  for (const std::filesystem::path& root : thunderbirdRoots(home.path())) {
    std::vector<Debt> more = thunderbirdDebts(context, root);
    debts.insert(debts.end(), more.begin(), more.end());
  }
  if (out != nullptr) *out = std::move(context);
  return debts;
}

// The profile of the fixture homes: every kind of thread once, dated before `kNow`.
void addEveryKindOfThread(ThunderbirdProfile& profile, double kNow = zirta::kNow) {
  profile.addSentMail({"anna@example.org"}, kNow - 10 * kDay, "Ciao");
  // Anna, whom the user has written to: two unread mails.
  int64_t anna = profile.addMail({.from = "anna@example.org",
                                  .fromName = "Anna Bianchi",
                                  .subject = "Cena sabato?",
                                  .body = "Ciao Mario,\n\n  vieni a cena   sabato?",
                                  .date = kNow - 5 * kHour,
                                  .messageId = "m1@example.org"});
  profile.addMail({.from = "anna@example.org",
                   .fromName = "Anna Bianchi",
                   .subject = "Re: Cena sabato?",
                   .body = "Porti il vino?",
                   .date = kNow - 3 * kHour,
                   .messageId = "m3@example.org",
                   .thread = anna});
  // A stranger, plain: no debt.
  profile.addMail({.from = "sconosciuto@example.net", .subject = "Offerta", .date = kNow - kDay});
  // A stranger who starred nothing but the user starred the mail: a debt.
  profile.addMail({.from = "bruno@example.net",
                   .fromName = "Bruno",
                   .subject = "Il contratto",
                   .body = "Me lo firmi?",
                   .date = kNow - 2 * kDay,
                   .starred = true,
                   .messageId = "<stella@example.net>"});
  // Tagged important by the user: a debt.
  profile.addMail({.from = "carla@example.net",
                   .fromName = "Carla",
                   .subject = "Bozza",
                   .date = kNow - 6 * kHour,
                   .important = true});
  // Starred but from a mailing list: no debt.
  profile.addMail({.from = "lista@lists.example.org",
                   .subject = "[lista] Novità",
                   .date = kNow - 7 * kHour,
                   .starred = true,
                   .mailingList = true});
  // From a known sender, but read, deleted, older than 14 days, or answered since.
  profile.addSentMail({"dario@example.org"}, kNow - 20 * kDay);
  profile.addMail(
      {.from = "dario@example.org", .subject = "Letta", .date = kNow - kDay, .read = true});
  profile.addMail(
      {.from = "dario@example.org", .subject = "Via", .date = kNow - kDay, .deleted = true});
  profile.addMail({.from = "dario@example.org", .subject = "Vecchia", .date = kNow - 15 * kDay});
  int64_t answered = profile.addMail(
      {.from = "dario@example.org", .subject = "Domanda?", .date = kNow - 9 * kHour});
  // Sent 8 hours ago, one hour after Domanda?, and tied to its thread through `answered`, so that
  // thread counts as answered.
  profile.addSentMail({"dario@example.org"}, kNow - 8 * kHour, "Re: Domanda?", answered);
}

TEST(ThunderbirdSource, OnlyPeopleWaitingOnTheUserBecomeDebts) {
  FixtureHome home;
  ThunderbirdProfile profile(home.path());
  addEveryKindOfThread(profile);
  profile.close();

  ScanContext context;
  std::vector<Debt> debts = debtsOf(home, &context);
  // Three debts, expected as Bruno, Carla, Anna, which matches their dates oldest first: 2 days, 6
  // hours, 5 hours.
  ASSERT_EQ(debts.size(), 3u);
  const Debt& anna = debts[2];
  EXPECT_EQ(anna.channel, "Email");
  EXPECT_EQ(anna.who, "Anna Bianchi");
  // The subject, a dash, then the body with its line breaks and runs of spaces folded to single
  // spaces.
  EXPECT_EQ(anna.text, "Cena sabato? — Ciao Mario, vieni a cena sabato?");
  EXPECT_TRUE(anna.asks);
  // The debt's date is that of Anna's first unread mail, 5 hours ago. The unread count and the
  // link cover the whole thread: 2 mails, and a link to the newest one, m3.
  EXPECT_DOUBLE_EQ(anna.date, kNow - 5 * kHour);
  EXPECT_EQ(anna.unread, 2);
  EXPECT_EQ(anna.handle, "anna@example.org");
  EXPECT_EQ(anna.link, "mid:m3@example.org");
  EXPECT_FALSE(anna.mailUrgent);

  EXPECT_EQ(debts[0].who, "Bruno");
  EXPECT_EQ(debts[0].text, "Il contratto — Me lo firmi?");
  // The angle brackets around Bruno's Message-ID are gone from the link.
  EXPECT_EQ(debts[0].link, "mid:stella@example.net");
  EXPECT_EQ(debts[1].who, "Carla");
  // Carla's mail has no body, so the text is the subject alone.
  EXPECT_EQ(debts[1].text, "Bozza");
  // Unread threads in the Inbox: Anna, the stranger, Bruno, Carla, the list, and the one the
  // user has answered since.
  EXPECT_EQ(context.read.at("Email"), 6);
  // The streamed message is evaluated only on failure, when problems is non-empty, so front() is
  // valid there.
  EXPECT_TRUE(context.problems.empty()) << context.problems.front();
}

TEST(ThunderbirdSource, EveryProfileIsReadTheDefaultFirst) {
  FixtureHome home;
  // The non-default profile is created first and holds the newest mail, yet the default profile's
  // debt must come first. The snap root comes after both .thunderbird profiles.
  ThunderbirdProfile other(home.path(), "altro", ".thunderbird", false);
  other.addSentMail({"eva@example.org"}, kNow - kDay);
  other.addMail({.from = "eva@example.org", .subject = "Dal secondo", .date = kNow - 2 * kHour});
  ThunderbirdProfile main(home.path(), "principale", ".thunderbird", true);
  main.addSentMail({"eva@example.org"}, kNow - kDay);
  main.addMail({.from = "eva@example.org", .subject = "Dal primo", .date = kNow - 3 * kHour});
  ThunderbirdProfile snap(home.path(), "snap", "snap/thunderbird/common/.thunderbird");
  snap.addSentMail({"eva@example.org"}, kNow - kDay);
  snap.addMail({.from = "eva@example.org", .subject = "Dallo snap", .date = kNow - 4 * kHour});
  other.close();
  main.close();
  snap.close();

  ScanContext context;
  std::vector<Debt> debts = debtsOf(home, &context);
  ASSERT_EQ(debts.size(), 3u);
  EXPECT_EQ(debts[0].text, "Dal primo");
  EXPECT_EQ(debts[1].text, "Dal secondo");
  EXPECT_EQ(debts[2].text, "Dallo snap");
  // Unread counts add up over the three profiles.
  EXPECT_EQ(context.read.at("Email"), 3);
}

TEST(ThunderbirdSource, TheUsersOwnAddressesAreNeverDebts) {
  FixtureHome home;
  ThunderbirdProfile profile(home.path());
  // The second identity is written in mixed case; prefs are lower-cased, so it still matches the
  // sender below.
  profile.writePrefs(
      "user_pref(\"mail.identity.id1.useremail\", \"me@example.org\");\n"
      "user_pref(\"mail.identity.id2.useremail\", \"Mario.Lavoro@Example.com\");\n");
  profile.addSentMail({"mario.lavoro@example.com"}, kNow - 2 * kDay);
  // Mail from the second identity that the index does not mark as the user's.
  profile.addMail(
      {.from = "mario.lavoro@example.com", .subject = "Promemoria", .date = kNow - kHour});
  profile.close();
  // Mail from an identity address yields no debt, even though the user has written to that
  // address.
  EXPECT_TRUE(debtsOf(home).empty());
}

TEST(ThunderbirdSource, NamesComeFromTheIndexThenTheAddressBook) {
  FixtureHome home;
  // A vCard whose N field gives the family name Verdi and the given name Luca.
  home.write(
      ".local/share/contacts/rubrica.vcf",
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Verdi;Luca;;;\r\nEMAIL:luca@example.org\r\nEND:VCARD\r\n");
  ThunderbirdProfile profile(home.path());
  profile.addSentMail({"luca@example.org", "sara@example.org"}, kNow - 2 * kDay);
  profile.addMail({.from = "luca@example.org", .subject = "Uno", .date = kNow - 2 * kHour});
  profile.addMail({.from = "sara@example.org", .subject = "Due", .date = kNow - 3 * kHour});
  profile.close();
  std::vector<Debt> debts = debtsOf(home);
  ASSERT_EQ(debts.size(), 2u);
  // Sara has neither an index name nor a card, so her address is shown. Debts come oldest first:
  // Sara at 3 hours before Luca at 2.
  EXPECT_EQ(debts[0].who, "sara@example.org");
  EXPECT_EQ(debts[1].who, "Luca Verdi");
}

TEST(ThunderbirdSource, DamagedAttributesAreSkippedWithALine) {
  FixtureHome home;
  ThunderbirdProfile profile(home.path());
  profile.addSentMail({"anna@example.org"}, kNow - 2 * kDay);
  std::string deep(2000, '[');
  // Three damaged attribute blobs: text that is not JSON, an array instead of an object, and an
  // object nested 2000 levels deep.
  for (const std::string& json : {std::string("non è JSON"), std::string("[1, 2]"),
                                  "{\"59\": " + deep + std::string(2000, ']') + "}"}) {
    profile.addMail(
        {.from = "anna@example.org", .subject = "Rotta", .date = kNow - 3 * kHour, .json = json});
  }
  profile.addMail({.from = "anna@example.org", .subject = "Buona", .date = kNow - 2 * kHour});
  profile.close();

  ScanContext context;
  std::vector<Debt> debts = debtsOf(home, &context);
  ASSERT_EQ(debts.size(), 1u);
  EXPECT_EQ(debts[0].text, "Buona");
  // The three damaged mails are counted in one line rather than one line each.
  EXPECT_EQ(context.problems,
            std::vector<std::string>{"Thunderbird: 3 email con attributi illeggibili, saltate"});
}

// The broken profile is the default, so it is scanned first; the good profile must still be read
// after that failure.
TEST(ThunderbirdSource, BrokenIndexesGiveTheirOwnLineAndTheOtherProfilesAreRead) {
  const struct {
    const char* name;
    std::function<void(ThunderbirdProfile&)> damage;
    std::vector<std::string> problems;
  } cases[] = {
      {"attribute missing",
       [](ThunderbirdProfile& p) {
         // Removing only the 'read' definition keeps the table in place, which gives the
         // attribute-specific line instead of the SQL error.
         p.exec("DELETE FROM attributeDefinitions WHERE name = 'read'");
       },
       {"Thunderbird: nell'indice manca l'attributo read: lo schema è cambiato"}},
      {"no attribute table",
       [](ThunderbirdProfile& p) { p.exec("DROP TABLE attributeDefinitions"); },
       {"SQL: no such table: attributeDefinitions",
        "Thunderbird: lo schema dell'indice è cambiato"}},
      {"another application's database",
       [](ThunderbirdProfile& p) {
         // The fixture's connection is closed before its file is removed and replaced by a
         // database that holds only an unrelated table.
         p.close();
         std::filesystem::remove(p.indexPath());
         sqlite3* db = nullptr;
         sqlite3_open(p.indexPath().c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)", nullptr,
                      nullptr, nullptr);
         sqlite3_close(db);
       },
       {"SQL: no such table: attributeDefinitions",
        "Thunderbird: lo schema dell'indice è cambiato"}},
      {"not a database",
       [](ThunderbirdProfile& p) {
         p.close();
         // 4096 bytes of 'x' replace the index, so it is not an SQLite file at all.
         std::ofstream(p.indexPath()) << std::string(4096, 'x');
       },
       {"global-messages-db.sqlite: non è un database"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureHome home;
    ThunderbirdProfile broken(home.path(), "rotto", ".thunderbird", true);
    broken.addMail({.from = "x@example.org", .subject = "x", .date = kNow - kHour});
    c.damage(broken);
    broken.close();
    ThunderbirdProfile good(home.path(), "buono", ".thunderbird", false);
    good.addSentMail({"anna@example.org"}, kNow - 2 * kDay);
    good.addMail({.from = "anna@example.org", .subject = "Ciao", .date = kNow - kHour});
    good.close();

    ScanContext context;
    std::vector<Debt> debts = debtsOf(home, &context);
    ASSERT_EQ(debts.size(), 1u);
    EXPECT_EQ(debts[0].text, "Ciao");
    EXPECT_EQ(context.problems, c.problems);
  }
}

TEST(ThunderbirdSource, AnIndexLockedByThunderbirdIsTriedOnceMoreThenReported) {
  FixtureHome home;
  ThunderbirdProfile profile(home.path());
  profile.addSentMail({"anna@example.org"}, kNow - 2 * kDay);
  profile.addMail({.from = "anna@example.org", .subject = "Ciao", .date = kNow - kHour});
  profile.close();
  // Thunderbird writing: its rollback journal holds the whole file.
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(profile.indexPath().c_str(), &writer), SQLITE_OK);
  // A second connection holding BEGIN EXCLUSIVE keeps the index locked while the scan runs.
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  ScanContext context;
  EXPECT_TRUE(debtsOf(home, &context).empty());
  // The locked index gives no debts and a single busy line.
  EXPECT_EQ(context.problems,
            std::vector<std::string>{
                "global-messages-db.sqlite: occupato da Thunderbird, riprovo al prossimo giro"});

  sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
  // Once the writer commits and closes, the same home yields Anna's debt.
  EXPECT_EQ(debtsOf(home).size(), 1u);
}

TEST(ThunderbirdSource, ALaggingOrSwitchedOffIndexIsSaid) {
  const std::string stale =
      "Thunderbird non aggiorna il suo indice da {n} giorni: aprilo per aggiornare le email";
  const std::string off =
      "Thunderbird ha l'indice globale spento: attivalo (Impostazioni › Generali › Indicizzatore "
      "globale) per vedere qui le sue email";
  const struct {
    const char* name;
    double newest;       // the newest indexed mail, hours ago
    double mailFileAge;  // the newest file of the mail folders, hours ago; 0: none
    double indexAge;     // the index file, hours ago
    bool indexerOff;
    std::vector<std::string> problems;
  } cases[] = {
      {"fresh", 2, 0, 1, false, {}},
      {"47 hours", 47, 0, 1, false, {}},
      {"49 hours",
       49,
       0,
       1,
       false,
       {"Thunderbird non aggiorna il suo indice da 2 giorni: aprilo per aggiornare le email"}},
      {"index behind the mail",
       2,
       1,
       80,
       false,
       {"Thunderbird non aggiorna il suo indice da 3 giorni: aprilo per aggiornare le email"}},
      {"mail files older than the index", 2, 90, 1, false, {}},
      {"switched off", 100, 0, 1, true, {off}},
  };
  // The expectations put the stale line somewhere between 47 and 49 hours without new indexed
  // mail: 49 hours give 2 days. When a mail file is newer than the index, the index file's age
  // counts instead, so 80 hours give 3 days. Mail files older than the index add nothing. With the
  // indexer off, only the switched-off line appears, even at 100 hours.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureHome home;
    ThunderbirdProfile profile(home.path());
    // Marked read, so the mail makes no debt and only the index's freshness is at stake.
    profile.addMail(
        {.from = "x@example.org", .subject = "x", .date = kNow - c.newest * kHour, .read = true});
    if (c.indexerOff) {
      profile.writePrefs("user_pref(\"mailnews.database.global.indexer.enabled\", false);\n");
    }
    profile.close();
    if (c.mailFileAge > 0) {
      // The mail file is written inside the fixture profile's folder, then dated with touch.
      home.write(".thunderbird/orlea.default/ImapMail/imap.example.org/INBOX", "From x\n");
      FixtureHome::touch(profile.folder() / "ImapMail/imap.example.org/INBOX",
                         kNow - c.mailFileAge * kHour);
    }
    // The index file's age is set after the profile is closed.
    FixtureHome::touch(profile.indexPath(), kNow - c.indexAge * kHour);
    ScanContext context;
    debtsOf(home, &context);
    EXPECT_EQ(context.problems, c.problems);
  }
  (void)stale;
}

TEST(ThunderbirdSource, AProfileWithoutIndexSaysSoOnlyWhenTheIndexerIsOff) {
  FixtureHome home;
  ThunderbirdProfile profile(home.path());
  ScanContext quiet;
  // A profile with nothing added gives no debts, no problems and no Email entry in the read
  // counts.
  EXPECT_TRUE(debtsOf(home, &quiet).empty());
  EXPECT_TRUE(quiet.problems.empty());
  EXPECT_FALSE(quiet.read.contains("Email"));

  // Turning the indexer off makes the same index-less profile report exactly one line.
  profile.writePrefs("user_pref(\"mailnews.database.global.indexer.enabled\", false);\n");
  ScanContext off;
  debtsOf(home, &off);
  ASSERT_EQ(off.problems.size(), 1u);
  EXPECT_TRUE(off.problems[0].starts_with("Thunderbird ha l'indice globale spento"));
}

TEST(ThunderbirdSource, TheProgramListsItsDebtsAndItsProfile) {
  FixtureHome home;
  home.write(".config/orlea-zirta/preferences.json",
             R"({"messages": false, "whatsapp": false, "groups": false, "calls": false})");
  // The program runs on its own clock, so the fixtures are dated from the current time, floored to
  // a whole second, rather than from kNow.
  const double now = std::floor(nowSeconds());
  {
    // The profile lives in its own block, so it is gone before the program runs.
    ThunderbirdProfile profile(home.path());
    addEveryKindOfThread(profile, now);
  }
  testing::RunResult json = testing::runProgram(testing::zirtaExe(), {"--json"}, home.path());
  ASSERT_EQ(json.status, 0);
  std::optional<nlohmann::json> report = parseJSON(json.out);
  ASSERT_TRUE(report);
  EXPECT_EQ((*report)["debiti"], 3);
  std::vector<std::string> who;
  for (const auto& d : (*report)["elenco"]) who.push_back(d.value("chi", ""));
  // The report lists Bruno, Anna, Carla, an order unlike debtsOf's Bruno, Carla, Anna.
  EXPECT_EQ(who, (std::vector<std::string>{"Bruno", "Anna Bianchi", "Carla"}));
  // Mail is simply absent beside a store that was read: no problem line.
  EXPECT_EQ((*report)["problemi"], nlohmann::json::array());

  testing::RunResult sources = testing::runProgram(testing::zirtaExe(), {"--fonti"}, home.path());
  ASSERT_EQ(sources.status, 0);
  // Gloda version 30, newest mail 3 hours ago (Anna's reply) and 6 unread threads, matching the
  // count in the first test.
  const std::string line =
      "Thunderbird (" + (home.path() / ".thunderbird/orlea.default").string() +
      "): indice Gloda versione 30, ultima email 3 h fa, thread non letti: 6\n";
  EXPECT_NE(sources.out.find(line), std::string::npos) << sources.out;
  // After the Mac stores' own lines.
  EXPECT_GT(sources.out.find(line), sources.out.find("Mail è aperta:"));
}

}  // namespace
}  // namespace zirta
