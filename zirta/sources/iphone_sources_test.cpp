/*
 * Tests the unencrypted backup's feeds: the program run on a temporary home, the choice among
 * backups, the refusal of damaged or escaping files, and the order of backup roots. Phone builds
 * the phone's databases once per test, and copyInto puts them into a backup. Each refusal case
 * builds its own backup so the damages never mix. The checks match the program's Italian lines
 * exactly.
 */
#include "zirta/sources/iphone_sources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "testing/fixture_home.h"
#include "testing/iphone_backup_writer.h"
#include "testing/phone_stores.h"
#include "testing/temp_home.h"
#include "zirta/core/json_text.h"
#include "zirta/platform/preferences.h"
#include "zirta/sources/iphone_backup.h"
#include "zirta/sources/messages.h"

namespace zirta {
namespace {

using testing::FixtureHome;
using testing::IPhoneBackupWriter;
using testing::Store;

constexpr double kHour = 3600;

double now() { return std::floor(nowSeconds()); }

// The phone's own databases, as the backup copies them.
struct Phone {
  FixtureHome home;
  std::filesystem::path addressBook;
  explicit Phone(double t) {
    // One Messages chat, a one-to-one WhatsApp chat with one unread message, and a group
    // "Calcetto" where the user writes first and Bea last.
    home.addChat("+393331234567", {{.text = "ci vediamo domani?", .date = t - 2 * kHour}});
    home.addWhatsAppChat({.jid = "393470000000@s.whatsapp.net", .unread = 1},
                         {{.text = "mi richiami?", .date = t - kHour}});
    home.addWhatsAppChat({.jid = "120363@g.us", .name = "Calcetto", .unread = 1, .sessionType = 1},
                         {{.text = "arrivo alle 8", .date = t - 2 * kHour, .fromMe = true},
                          {.text = "porti il pallone?", .date = t - kHour, .member = "Bea"}});
    home.close();
    addressBook = home.path() / "AddressBook.sqlitedb";
    // Three cards: Anna Rossi and Luca by phone, and a nameless card whose number must give no
    // name.
    testing::execSql(addressBook, testing::kIOSAddressBookSchema);
    testing::execSql(addressBook,
                     "INSERT INTO ABPerson (ROWID, First, Last) VALUES (1, 'Anna', 'Rossi'), "
                     "(2, 'Luca', NULL), (3, NULL, NULL);"
                     "INSERT INTO ABMultiValue (record_id, property, value) VALUES "
                     "(1, 3, '+39 333 123 4567'), (2, 3, '347 000 0000'), (3, 3, '3480000000');");
  }
  // No call history is copied, so these backups give no call debts.
  void copyInto(IPhoneBackupWriter& backup) const {
    backup.addFile(kBackupMessages.domain, kBackupMessages.relativePath,
                   home.dbPath(Store::Messages));
    backup.addFile(kBackupWhatsApp.domain, kBackupWhatsApp.relativePath,
                   home.dbPath(Store::WhatsApp));
    backup.addFile(kBackupAddressBook.domain, kBackupAddressBook.relativePath, addressBook);
  }
};

// Every entry under `folder` with its size and time, to see that nothing was written.
std::string listing(const std::filesystem::path& folder) {
  // Records paths and sizes, with directories as size 0.
  std::string out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    out += entry.path().string() + " " +
           std::to_string(entry.is_regular_file() ? entry.file_size() : 0) + "\n";
  }
  return out;
}

TEST(IPhoneBackup, ItsStoresGiveDebtsNamedByItsAddressBookAndTheReportsSayItsAge) {
  const double t = now();
  Phone phone(t);
  testing::TempHome home;
  IPhoneBackupWriter backup(home.path() / "iPhone", t - 3 * kHour);
  phone.copyInto(backup);
  // Taken before the run, so the check below catches any file added, removed or resized.
  const std::string before = listing(backup.folder());

  auto run = testing::runProgram(testing::zirtaExe(), {"--json"}, home.path());
  ASSERT_EQ(run.status, 0);
  json report = parseJSON(run.out).value_or(json());
  std::map<std::string, std::string> who;
  // Channel to "chi"; a second entry on the same channel would overwrite the first.
  for (const auto& d : report["elenco"]) who[d["canale"]] = d["chi"];
  // "+393331234567" must meet "+39 333 123 4567", and the jid 393470000000 must meet Luca's "347
  // 000 0000", through their phone keys.
  EXPECT_EQ(who["Messaggi"], "Anna Rossi");
  EXPECT_EQ(who["WhatsApp"], "Luca");
  EXPECT_EQ(who["Gruppo"], "Calcetto · Bea") << report.dump();
  EXPECT_EQ(listing(backup.folder()), before) << "nothing is written into the backup";

  run = testing::runProgram(testing::zirtaExe(), {"--fonti"}, home.path());
  // The message is 2 hours old with one unread, and the suffix gives the backup's age as 3 hours.
  EXPECT_NE(run.out.find("Messaggi dell'iPhone: ultimo messaggio 2 h fa, non letti in totale: 1 "
                         "(backup dell'iPhone di 3 h fa)"),
            std::string::npos)
      << run.out;
  // Three contacts, although one card has no name.
  EXPECT_NE(run.out.find("Rubrica dell'iPhone: 3 contatti (backup dell'iPhone di 3 h fa)"),
            std::string::npos);
}

TEST(IPhoneBackup, TheNewestFinishedBackupIsReadAndTheOthersSaySo) {
  const double t = now();
  Phone phone(t);
  testing::TempHome home;
  // Four days old, in the "Backup" root; the newer one in "iPhone" has status "new" and is skipped
  // with a line.
  IPhoneBackupWriter old(home.path() / "Backup", t - 4 * 86400, "OLD");
  phone.copyInto(old);
  IPhoneBackupWriter running(home.path() / "iPhone", t - kHour, "RUNNING");
  running.writeStatus("new");
  ScanContext context(home.path(), t);
  std::optional<IPhoneBackup> found = findIPhoneBackup(context);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->folder.filename(), "OLD");
  EXPECT_EQ(context.problems,
            std::vector<std::string>{"Il backup dell'iPhone in " + running.folder().string() +
                                     " è ancora in corso: lo salto"});

  ScanContext scan(home.path(), t);
  // Two feeds run on one context, and the old-backup line must still appear once.
  EXPECT_EQ(iphoneMessagesDebts(scan, scanStatements()).size(), 1u);
  EXPECT_EQ(iphoneWhatsAppDebts(scan, scanStatements()).size(), 1u);
  EXPECT_EQ(std::count_if(scan.problems.begin(), scan.problems.end(),
                          [](const std::string& line) {
                            return line.starts_with(
                                "Il backup dell'iPhone ha 4 giorni: collega il "
                                "telefono e rifallo (idevicebackup2 backup ");
                          }),
            1);
}

TEST(IPhoneBackup, RefusesWhatLeadsOutsideOrIsNotThere) {
  const double t = now();
  Phone phone(t);
  testing::TempHome outside;
  // Each case damages a fresh backup and names one line that must be among the problems, and no
  // case may yield Messages debts.
  const struct {
    const char* name;
    std::function<void(IPhoneBackupWriter&)> damage;
    std::string line;  // the line about sms.db, or about the backup
  } cases[] = {
      {"a fileID that is not hexadecimal",
       [&](IPhoneBackupWriter& b) {
         // A fileID carrying path steps must be refused before any path is built from it.
         b.listFile(kBackupMessages.domain, kBackupMessages.relativePath, "../../../etc/passwd");
       },
       "sms.db (backup dell'iPhone): il suo nome nel backup non è di 40 cifre esadecimali: "
       "rifiutato"},
      {"listed but missing",
       [&](IPhoneBackupWriter& b) {
         // Listed with a well-formed fileID, but no file exists on disk.
         b.listFile(kBackupMessages.domain, kBackupMessages.relativePath, std::string(40, 'a'));
       },
       "sms.db (backup dell'iPhone): elencato nel backup ma assente"},
      {"a link out of the backup",
       [&](IPhoneBackupWriter& b) {
         // The file itself becomes a symlink to a file outside the backup.
         std::filesystem::path file =
             b.addFile(kBackupMessages.domain, kBackupMessages.relativePath,
                       phone.home.dbPath(Store::Messages));
         std::filesystem::remove(file);
         std::filesystem::create_symlink(phone.home.dbPath(Store::Messages), file);
       },
       "sms.db (backup dell'iPhone): è un collegamento che può portare fuori dal backup: "
       "rifiutato"},
      {"a folder of the backup linked out",
       [&](IPhoneBackupWriter& b) {
         // The file is real, but its two-character folder is a symlink to a folder outside.
         const std::string id =
             testing::backupFileID(kBackupMessages.domain, kBackupMessages.relativePath);
         b.listFile(kBackupMessages.domain, kBackupMessages.relativePath, id);
         std::filesystem::create_directories(outside.path() / "3d");
         std::filesystem::copy_file(phone.home.dbPath(Store::Messages), outside.path() / "3d" / id);
         std::filesystem::create_directory_symlink(outside.path() / "3d",
                                                   b.folder() / id.substr(0, 2));
       },
       "sms.db (backup dell'iPhone): è un collegamento che può portare fuori dal backup: "
       "rifiutato"},
      {"not a file",
       [&](IPhoneBackupWriter& b) {
         b.listFile(kBackupMessages.domain, kBackupMessages.relativePath, std::string(40, 'b'), 2);
       },
       "sms.db (backup dell'iPhone): non è un file regolare"},
      {"not listed", [](IPhoneBackupWriter&) {}, "sms.db (backup dell'iPhone): non è nel backup"},
      {"a sms.db of other columns",
       [&](IPhoneBackupWriter& b) {
         std::filesystem::path other = outside.path() / "other.db";
         // These tables lack five of the columns kMessagesColumns asks for, while ROWID passes
         // because the tables exist.
         testing::execSql(other,
                          "CREATE TABLE chat (ROWID INTEGER PRIMARY KEY, chat_identifier);"
                          "CREATE TABLE chat_message_join (chat_id, message_id);"
                          "CREATE TABLE message (ROWID INTEGER PRIMARY KEY, text, date);");
         b.addFile(kBackupMessages.domain, kBackupMessages.relativePath, other);
       },
       "sms.db (backup dell'iPhone): mancano le colonne chat.style, message.attributedBody, "
       "message.is_from_me, message.is_read, message.associated_message_type"},
      {"a Manifest.db that is not SQLite",
       [](IPhoneBackupWriter& b) { b.writeRaw("Manifest.db", std::string(2048, 'x')); },
       "Manifest.db: non è un database"},
      {"a Status.plist that is not a property list",
       [](IPhoneBackupWriter& b) { b.writeRaw("Status.plist", "SnapshotState=finished"); },
       "Status.plist del backup dell'iPhone in {folder}: non è un elenco di proprietà leggibile "
       "entro i nostri limiti"},
      {"a Manifest.plist nested beyond our limits",
       [](IPhoneBackupWriter& b) {
         std::string deep = "<plist version=\"1.0\"><dict><key>IsEncrypted</key>";
         // 600 nested arrays, which the expected line reports as beyond the reader's limits.
         for (int i = 0; i < 600; ++i) deep += "<array>";
         b.writeRaw("Manifest.plist", deep);
       },
       "Manifest.plist del backup dell'iPhone in {folder}: non è un elenco di proprietà "
       "leggibile entro i nostri limiti"},
      {"an encrypted backup without a keybag", [](IPhoneBackupWriter& b) { b.writeManifest(true); },
       "Backup dell'iPhone in {folder}: le sue chiavi (BackupKeyBag) non sono leggibili"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempHome home;
    IPhoneBackupWriter backup(home.path() / "iPhone", t - kHour);
    c.damage(backup);
    std::string line = c.line;
    // "{folder}" (8 characters) stands for the backup's folder, known only once the writer has
    // made it.
    if (auto at = line.find("{folder}"); at != std::string::npos) {
      line.replace(at, 8, backup.folder().string());
    }
    ScanContext context(home.path(), t);
    // The Messages feed alone runs every check, from Status.plist and Manifest.db to the file's
    // own columns.
    EXPECT_TRUE(iphoneMessagesDebts(context, scanStatements()).empty());
    EXPECT_NE(std::find(context.problems.begin(), context.problems.end(), line),
              context.problems.end())
        << ::testing::PrintToString(context.problems);
  }
}

TEST(IPhoneBackup, TheChosenFolderIsLookedInFirst) {
  const double t = now();
  testing::TempHome home;
  // The preference gives the folder with "~", which must resolve under the home, so roots[0] is
  // home/Telefono.
  ASSERT_TRUE(platform::Preferences(home.path()).update({{"backupIPhone", "~/Telefono"}}));
  IPhoneBackupWriter chosen(home.path() / "Telefono", t - kHour, "CHOSEN");
  IPhoneBackupWriter documents(home.path() / "Documents", t - 2 * kHour, "DOCS");
  const std::vector<std::filesystem::path> roots = iphoneBackupRoots(home.path());
  ASSERT_GE(roots.size(), 4u);
  EXPECT_EQ(roots[0], home.path() / "Telefono");
  ScanContext context(home.path(), t);
  // Called twice on one context, and context.problems must stay empty after both.
  ASSERT_TRUE(findIPhoneBackup(context));
  EXPECT_EQ(findIPhoneBackup(context)->folder.filename(), "CHOSEN");
  EXPECT_TRUE(context.problems.empty());

  testing::TempHome empty;
  // An empty home yields no backup, and the feed stays silent: no lines and nothing in read.
  ScanContext none(empty.path(), t);
  EXPECT_FALSE(findIPhoneBackup(none));
  EXPECT_TRUE(iphoneMessagesDebts(none, scanStatements()).empty());
  EXPECT_TRUE(none.problems.empty());
  EXPECT_TRUE(none.read.empty());
}

}  // namespace
}  // namespace zirta
