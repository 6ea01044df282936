#include "testing/iphone_backup_writer.h"

#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "testing/phone_stores.h"
#include "zirta/core/clock.h"

namespace zirta::testing {

const char* const kManifestSchema =
    R"sql(CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT, flags INTEGER, file BLOB);
CREATE INDEX FilesDomainIdx ON Files(domain);
CREATE INDEX FilesRelativePathIdx ON Files(relativePath);
CREATE INDEX FilesFlagsIdx ON Files(flags);
CREATE TABLE Properties (key TEXT PRIMARY KEY, value BLOB);)sql";

const char* const kIOSAddressBookSchema =
    R"sql(CREATE TABLE ABPerson (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, First TEXT, Last TEXT, Middle TEXT, Prefix TEXT, Suffix TEXT, Nickname TEXT,
  DisplayName TEXT, FirstPhonetic TEXT, MiddlePhonetic TEXT, LastPhonetic TEXT, Organization TEXT, Department TEXT, JobTitle TEXT, Note TEXT,
  Birthday TEXT, CreationDate INTEGER, ModificationDate INTEGER, StoreID INTEGER);
CREATE TABLE ABMultiValue (UID INTEGER PRIMARY KEY, record_id INTEGER, property INTEGER, label INTEGER, value TEXT);
CREATE TABLE ABMultiValueLabel (value TEXT);
CREATE TABLE ABMultiValueEntry (parent_id INTEGER, key INTEGER, value TEXT);
CREATE TABLE ABMultiValueEntryKey (value TEXT);
CREATE TABLE ABStore (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT);
CREATE TABLE ABGroup (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT);
CREATE TABLE ABGroupMembers (group_id INTEGER, member_id INTEGER);)sql";

namespace {

void writeList(plist_t dict, const std::filesystem::path& file) {
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(dict, &bytes, &length);
  std::ofstream(file, std::ios::binary).write(bytes, length);
  free(bytes);
  plist_free(dict);
}

plist_t date(double seconds) {
  const double since2001 = seconds - kReferenceDateOffset;
  const auto whole = static_cast<int32_t>(since2001);
  return plist_new_date(whole, static_cast<int32_t>((since2001 - whole) * 1e6));
}

}  // namespace

std::string backupFileID(std::string_view domain, std::string_view relativePath) {
  // SHA-1 of "{domain}-{relativePath}", worked out once for each file the program reads.
  static const std::map<std::string, std::string> kKnown = {
      {"HomeDomain-Library/SMS/sms.db", "3d0d7e5fb2ce288813306e4d4636395e047a3d28"},
      {"HomeDomain-Library/AddressBook/AddressBook.sqlitedb",
       "31bb7ba8914766d4ba40d6dfb6113c8b614be442"},
      {"HomeDomain-Library/CallHistoryDB/CallHistory.storedata",
       "5a4935c78a5255723f707230a451d79c540d2741"},
      {"AppDomainGroup-group.net.whatsapp.WhatsApp.shared-ChatStorage.sqlite",
       "7c7fba66680ef796b916b067077cc246adacf01d"},
  };
  auto found = kKnown.find(std::string(domain) + "-" + std::string(relativePath));
  if (found == kKnown.end()) std::abort();
  return found->second;
}

IPhoneBackupWriter::IPhoneBackupWriter(std::filesystem::path root, double date, std::string udid)
    : folder_(std::move(root) / udid), date_(date) {
  std::filesystem::create_directories(folder_);
  execSql(folder_ / "Manifest.db", kManifestSchema);
  writeStatus("finished");
  writeManifest(false);
}

std::filesystem::path IPhoneBackupWriter::addFile(std::string_view domain,
                                                  std::string_view relativePath,
                                                  const std::filesystem::path& source,
                                                  std::string fileID) {
  if (fileID.empty()) fileID = backupFileID(domain, relativePath);
  listFile(domain, relativePath, fileID);
  std::filesystem::path target = folder_ / fileID.substr(0, 2) / fileID;
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
  return target;
}

void IPhoneBackupWriter::listFile(std::string_view domain, std::string_view relativePath,
                                  const std::string& fileID, int flags) {
  execSql(folder_ / "Manifest.db",
          "INSERT OR REPLACE INTO Files (fileID, domain, relativePath, flags) VALUES (" +
              sqlText(fileID) + ", " + sqlText(std::string(domain)) + ", " +
              sqlText(std::string(relativePath)) + ", " + std::to_string(flags) + ")");
}

void IPhoneBackupWriter::writeStatus(const std::string& state) {
  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "BackupState", plist_new_string("new"));
  plist_dict_set_item(dict, "Date", date(date_));
  plist_dict_set_item(dict, "IsFullBackup", plist_new_bool(0));
  plist_dict_set_item(dict, "SnapshotState", plist_new_string(state.c_str()));
  plist_dict_set_item(dict, "UUID", plist_new_string(folder_.filename().c_str()));
  plist_dict_set_item(dict, "Version", plist_new_string("3.3"));
  writeList(dict, folder_ / "Status.plist");
}

void IPhoneBackupWriter::writeManifest(bool encrypted) {
  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "Date", date(date_));
  plist_dict_set_item(dict, "IsEncrypted", plist_new_bool(encrypted ? 1 : 0));
  plist_dict_set_item(dict, "Version", plist_new_string("10.0"));
  plist_dict_set_item(dict, "WasPasscodeSet", plist_new_bool(1));
  writeList(dict, folder_ / "Manifest.plist");
}

void IPhoneBackupWriter::writeRaw(const std::string& name, const std::string& bytes) const {
  std::ofstream(folder_ / name, std::ios::binary) << bytes;
}

}  // namespace zirta::testing
