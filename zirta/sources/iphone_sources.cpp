/*
 * Reads the iPhone backup's stores with the Mac's readers and prints its report lines. Each feed
 * calls backupToRead, which finds the backup in a throwaway context and unlocks it when encrypted.
 * backupToRead then copies the lines into the scan's context with addOnce, so every feed repeating
 * it adds each line once. openUsable picks the plain or decrypted file, and openChecked opens it
 * as a snapshot and refuses it unless every listed column exists. Names come from the backup's
 * address book, overridden by the vCards.
 */
#include "zirta/sources/iphone_sources.h"

#include <cmath>
#include <optional>
#include <string>

#include "zirta/core/text_forms.h"
#include "zirta/core/unicode.h"
#include "zirta/sources/calls.h"
#include "zirta/sources/database.h"
#include "zirta/sources/diagnostics.h"
#include "zirta/sources/iphone_backup.h"
#include "zirta/sources/iphone_encryption.h"
#include "zirta/sources/messages.h"
#include "zirta/sources/store_reports.h"
#include "zirta/sources/texts.h"
#include "zirta/sources/whatsapp.h"
#include "zirta/sources/whatsapp_groups.h"

namespace zirta {

namespace texts = source_texts;

namespace {

constexpr double kDay = 86400;
// Compared with whole days in oldBackupLine, so a backup is old only from its third whole day.
constexpr double kOldAfterDays = 2;
// Values of ABMultiValue.property that iosAddressBookNames keys by phone key or by lower-cased
// text; other values give no name.
constexpr int64_t kPhoneProperty = 3;
constexpr int64_t kEmailProperty = 4;

// The columns the readers' statements name, table by table.
struct Columns {
  const char* table;
  // Checked in list order, so missing columns are reported as table.column in this order.
  std::vector<const char*> names;
};

// An sms.db missing any of these is refused before reading. One with only chat(ROWID,
// chat_identifier), chat_message_join and message(ROWID, text, date) is reported as missing
// chat.style, message.attributedBody, message.is_from_me, message.is_read,
// message.associated_message_type.
const std::vector<Columns> kMessagesColumns = {
    {"chat", {"ROWID", "chat_identifier", "style"}},
    {"chat_message_join", {"chat_id", "message_id"}},
    {"message",
     {"ROWID", "text", "attributedBody", "date", "is_from_me", "is_read",
      "associated_message_type"}},
};
// One list serves the chat feed, the group feed and the report.
const std::vector<Columns> kWhatsAppColumns = {
    {"ZWACHATSESSION",
     {"Z_PK", "ZPARTNERNAME", "ZCONTACTJID", "ZUNREADCOUNT", "ZSESSIONTYPE", "ZARCHIVED",
      "ZREMOVED"}},
    {"ZWAMESSAGE",
     {"Z_PK", "ZISFROMME", "ZTEXT", "ZMESSAGEDATE", "ZMESSAGETYPE", "ZGROUPMEMBER", "ZPUSHNAME",
      "ZCHATSESSION", "ZGROUPEVENTTYPE"}},
    {"ZWAGROUPMEMBER", {"Z_PK", "ZCONTACTNAME", "ZFIRSTNAME"}},
};
const std::vector<Columns> kCallColumns = {
    {"ZCALLRECORD", {"ZADDRESS", "ZNAME", "ZDATE", "ZANSWERED", "ZORIGINATED"}},
};
constexpr std::string_view kManifestTables[] = {"Files", "Properties"};

// A section that only names its tables prints no counts.
void noCounts(std::ostream&, const Database&, ScanContext&) {}

const std::vector<Columns> kAddressBookColumns = {
    {"ABPerson", {"ROWID", "First", "Last"}},
    {"ABMultiValue", {"UID", "record_id", "property", "value"}},
};

void printLine(std::ostream& out, const std::string& text) { printReportLine(out, text); }

// A linear search keeps problems in first-seen order and drops only exact repeats.
void addOnce(ScanContext& context, const std::string& line) {
  if (std::find(context.problems.begin(), context.problems.end(), line) == context.problems.end()) {
    context.problems.push_back(line);
  }
}

// The database of the backup's `file` when it opens and has every column the statements read;
// otherwise nothing, with its line.
std::optional<Database> openChecked(const std::filesystem::path& path, const BackupFileName& file,
                                    const std::vector<Columns>& needed, ScanContext& context) {
  std::vector<std::string> problems;
  std::optional<Database> db = Database::openSnapshot(path, problems);
  if (!db) {
    // The file's own name in the backup says nothing to the user: the line names what it holds.
    for (const std::string& line : problems) {
      // A line "path: reason" keeps only "reason", put under the file's backup name; a line
      // without ": " is kept whole.
      const size_t colon = line.find(": ");
      context.problems.push_back(
          backupProblem(file, colon == std::string::npos ? line : line.substr(colon + 2)));
    }
    return std::nullopt;
  }
  std::vector<std::string> missing;
  for (const Columns& table : needed) {
    std::vector<std::string> present;
    // One row per declared column; a missing table gives no rows, so present stays empty.
    db->query("SELECT name FROM pragma_table_info('" + std::string(table.table) + "')", problems,
              [&](sqlite3_stmt* row) { present.push_back(str(row, 0).value_or("")); });
    for (const char* column : table.names) {
      // ROWID is every table's own, never listed.
      if (std::string_view(column) == "ROWID" && !present.empty()) continue;
      if (std::find(present.begin(), present.end(), column) == present.end()) {
        missing.push_back(std::string(table.table) + "." + column);
      }
    }
  }
  // Every table is checked first, so one line names every missing column.
  if (!missing.empty()) {
    context.problems.push_back(
        backupProblem(file, texts::fill(texts::kBackupMissingColumns, {join(missing, ", ")})));
    return std::nullopt;
  }
  return db;
}

// The database of the backup's `file` ready to be read, or nothing.
std::optional<Database> openUsable(const IPhoneBackup& backup, const BackupFileName& file,
                                   const std::vector<Columns>& needed, ScanContext& context,
                                   bool required) {
  // In this file required is true only for sms.db.
  std::optional<std::filesystem::path> path =
      backup.encrypted ? decryptedBackupFile(backup, file, context, required)
                       : backupFile(backup, file, context, required);
  if (!path) return std::nullopt;
  return openChecked(*path, file, needed, context);
}

std::string ageSuffix(const IPhoneBackup& backup, double now) {
  return texts::fill(texts::kBackupAge, {sourceAge(backup.date, now)});
}

// The line of a backup older than two days, or nothing.
std::optional<std::string> oldBackupLine(const IPhoneBackup& backup, double now) {
  // Whole days since the backup: 4.5 days gives 4 and a line, while 2.9 days gives 2 and none.
  const double days = std::floor((now - backup.date) / kDay);
  if (days <= kOldAfterDays) return std::nullopt;
  return texts::fill(texts::kBackupOld,
                     {std::to_string(static_cast<int64_t>(days)), backup.root.string()});
}

// The backup's names with the vCards' own over them.
ContactNames backupNames(const IPhoneBackup& backup, ScanContext& context,
                         const SourceStatements& statements) {
  // The address book is read first and the vCards then overwrite it key by key, so a vCard wins
  // any shared key.
  ContactNames names;
  if (auto book = openUsable(backup, kBackupAddressBook, kAddressBookColumns, context, false)) {
    names = iosAddressBookNames(*book, context, statements);
  }
  for (const auto& [key, name] : contactNames(context.home)) names[key] = name;
  return names;
}

// A NULL result, such as MAX over an empty table, gives nothing instead of 0.
std::optional<double> column(sqlite3_stmt* row, int at) {
  if (sqlite3_column_type(row, at) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_double(row, at);
}

}  // namespace

const SchemaSection kIPhoneReportSection = {.tables = kManifestTables, .counts = noCounts};

ContactNames iosAddressBookNames(const Database& db, ScanContext& context,
                                 const SourceStatements& statements) {
  ContactNames names;
  // Columns expected from the statement: 0 given name, 1 family name, 2 property, 3 value.
  db.query(statements.iosAddressBook, context.problems, [&](sqlite3_stmt* row) {
    std::string name = str(row, 0).value_or("");
    const std::string family = str(row, 1).value_or("");
    // "Anna" and "Rossi" give "Anna Rossi"; "Luca" with no family name gives "Luca"; a card with
    // neither returns before its value is read.
    if (!name.empty() && !family.empty()) name += ' ';
    name += family;
    if (name.empty()) return;
    const std::string value = str(row, 3).value_or("");
    const int64_t property = sqlite3_column_int64(row, 2);
    std::string key;
    if (property == kPhoneProperty) key = phoneKey(value);
    if (property == kEmailProperty) key = lowerCase(value);
    // An empty key adds nothing; a later row with the same key replaces the earlier name.
    if (!key.empty()) names[key] = name;
  });
  return names;
}

// The backup the feeds read, with its own lines added once; nothing for an encrypted one.
std::optional<IPhoneBackup> backupToRead(ScanContext& context) {
  // Searching in its own context lets the lines pass through addOnce, since every feed repeats
  // this search in one scan.
  ScanContext found(context.home, context.now);
  std::optional<IPhoneBackup> backup = findIPhoneBackup(found);
  for (const std::string& line : found.problems) addOnce(context, line);
  if (!backup) return std::nullopt;
  // Added even when the backup then fails to unlock.
  if (auto line = oldBackupLine(*backup, context.now)) addOnce(context, *line);
  if (backup->encrypted) {
    ScanContext unlocking(context.home, context.now);
    const bool unlocked = unlockBackup(*backup, unlocking);
    for (const std::string& line : unlocking.problems) addOnce(context, line);
    // A locked backup gives every feed nothing; its line is already in context.
    if (!unlocked) return std::nullopt;
  }
  return backup;
}

std::vector<Debt> iphoneMessagesDebts(ScanContext& context, const SourceStatements& statements) {
  std::optional<IPhoneBackup> backup = backupToRead(context);
  if (!backup) return {};
  std::optional<Database> db =
      openUsable(*backup, kBackupMessages, kMessagesColumns, context, true);
  if (!db) return {};
  return messagesDebtsIn(*db, backupNames(*backup, context, statements), context, statements);
}

std::vector<Debt> iphoneWhatsAppDebts(ScanContext& context, const SourceStatements& statements) {
  std::optional<IPhoneBackup> backup = backupToRead(context);
  if (!backup) return {};
  std::optional<Database> db =
      openUsable(*backup, kBackupWhatsApp, kWhatsAppColumns, context, false);
  if (!db) return {};
  return whatsappDebtsIn(*db, backupNames(*backup, context, statements), context, statements);
}

std::vector<Debt> iphoneGroupDebts(ScanContext& context, const SourceStatements& statements) {
  std::optional<IPhoneBackup> backup = backupToRead(context);
  if (!backup) return {};
  std::optional<Database> db =
      openUsable(*backup, kBackupWhatsApp, kWhatsAppColumns, context, false);
  if (!db) return {};
  return whatsappGroupDebtsIn(*db, context, myNameKey(), statements);
}

std::vector<Debt> iphoneCallDebts(ScanContext& context, const SourceStatements& statements) {
  std::optional<IPhoneBackup> backup = backupToRead(context);
  if (!backup) return {};
  std::optional<Database> db = openUsable(*backup, kBackupCalls, kCallColumns, context, false);
  if (!db) return {};
  return callDebtsIn(*db, backupNames(*backup, context, statements), context, statements);
}

std::optional<std::filesystem::path> iphoneBackupManifest(ScanContext& context) {
  // The lines go to a quiet context and are dropped here. The path is the backup folder's own
  // Manifest.db, even for an encrypted backup.
  ScanContext quiet(context.home, context.now);
  std::optional<IPhoneBackup> backup = findIPhoneBackup(quiet);
  if (!backup) return std::nullopt;
  return backup->folder / "Manifest.db";
}

std::vector<std::filesystem::path> iphoneBackupWatched(const std::filesystem::path& manifest) {
  return {manifest.parent_path() / "Status.plist", manifest};
}

void iphoneFreshness(std::ostream& out, ScanContext& context,
                     const std::optional<std::filesystem::path>& manifest) {
  if (!manifest) return;
  // Lines here go straight into context, without addOnce.
  std::optional<IPhoneBackup> backup = findIPhoneBackup(context);
  if (!backup) return;
  const double now = context.now;
  const std::string suffix = ageSuffix(*backup, now);
  // A backup that stays locked prints one line instead of the store lines; the old-backup line
  // below still prints.
  if (backup->encrypted && !unlockBackup(*backup, context)) {
    printLine(out, texts::fill(texts::kSourcesIPhoneEncrypted, {backup->folder.string()}) + suffix);
  } else {
    if (auto db = openUsable(*backup, kBackupMessages, kMessagesColumns, context, true)) {
      // sms.db dates are nanoseconds from the reference date, so date / 1e9 + kReferenceDateOffset
      // gives Unix seconds. The SUM counts incoming unread messages.
      db->query("SELECT MAX(date), SUM(is_from_me = 0 AND is_read = 0) FROM message",
                context.problems, [&](sqlite3_stmt* row) {
                  std::optional<double> latest;
                  if (sqlite3_column_type(row, 0) != SQLITE_NULL) {
                    latest = static_cast<double>(sqlite3_column_int64(row, 0)) / 1e9 +
                             kReferenceDateOffset;
                  }
                  printLine(out, texts::fill(texts::kSourcesIPhoneMessages,
                                             {sourceAge(latest, now),
                                              std::to_string(sqlite3_column_int64(row, 1))}) +
                                     suffix);
                });
    }
    if (auto db = openUsable(*backup, kBackupWhatsApp, kWhatsAppColumns, context, false)) {
      // ZMESSAGEDATE is seconds from the reference date, so this bound counts incoming messages of
      // the last 24 hours.
      const std::string since = decimal(now - kReferenceDateOffset - kDay);
      db->query("SELECT MAX(ZMESSAGEDATE), SUM(ZISFROMME = 0 AND ZMESSAGEDATE > " + since +
                    ") FROM ZWAMESSAGE",
                context.problems, [&](sqlite3_stmt* row) {
                  // Already seconds: only the offset is added, with no division as for sms.db.
                  std::optional<double> latest = column(row, 0);
                  if (latest) *latest += kReferenceDateOffset;
                  printLine(out, texts::fill(texts::kSourcesIPhoneWhatsApp,
                                             {sourceAge(latest, now),
                                              std::to_string(sqlite3_column_int64(row, 1))}) +
                                     suffix);
                });
    }
    if (auto db = openUsable(*backup, kBackupCalls, kCallColumns, context, false)) {
      db->query("SELECT MAX(ZDATE), COUNT(*) FROM ZCALLRECORD", context.problems,
                [&](sqlite3_stmt* row) {
                  std::optional<double> latest = column(row, 0);
                  if (latest) *latest += kReferenceDateOffset;
                  printLine(out, texts::fill(texts::kSourcesIPhoneCalls,
                                             {sourceAge(latest, now),
                                              std::to_string(sqlite3_column_int64(row, 1))}) +
                                     suffix);
                });
    }
    if (auto db = openUsable(*backup, kBackupAddressBook, kAddressBookColumns, context, false)) {
      // Counts every ABPerson row, including nameless cards that iosAddressBookNames skips.
      db->query("SELECT COUNT(*) FROM ABPerson", context.problems, [&](sqlite3_stmt* row) {
        printLine(out, texts::fill(texts::kSourcesIPhoneContacts,
                                   {std::to_string(sqlite3_column_int64(row, 0))}) +
                           suffix);
      });
    }
  }
  // Printed after the store lines, whether or not the backup unlocked.
  if (auto line = oldBackupLine(*backup, now)) printLine(out, *line);
}

}  // namespace zirta
