// An iPhone's backup on this computer, as Debian's idevicebackup2 (or the Mac's Finder) writes
// it: <root>/<UDID>/ holding Status.plist, Manifest.plist, Manifest.db and every file under an
// opaque name, <fileID[0:2]>/<fileID>. Finds the newest finished backup in the places people
// keep them and resolves the files the readers need, refusing anything that leads outside the
// backup. Nothing here writes into a backup. Thread-compatible.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/core/debt.h"

namespace zirta {

struct IPhoneBackup {
  std::filesystem::path root;    // the folder that holds <UDID>/
  std::filesystem::path folder;  // <root>/<UDID>, canonical
  double date = 0;               // when it was made, seconds since 1970
  bool encrypted = false;
  std::string keybag;       // Manifest.plist's BackupKeyBag, when encrypted
  std::string manifestKey;  // Manifest.plist's ManifestKey, when encrypted
  // The Manifest.db to read: the backup's own, or its decrypted copy once unlocked.
  std::filesystem::path manifest;
  std::map<uint32_t, std::string> classKeys;  // once unlocked
};

// What Status.plist and Manifest.plist say, read from their bytes (binary or XML, within our
// property-list limits); nothing when they are not a dictionary.
struct StatusList {
  std::string snapshotState;  // "finished" for a done backup
  std::optional<double> date;
};
struct ManifestList {
  bool encrypted = false;
  std::string keybag;
  std::string manifestKey;
};
std::optional<StatusList> parseStatusList(std::string_view bytes);
std::optional<ManifestList> parseManifestList(std::string_view bytes);

// One row of Manifest.db's Files.
struct BackupRow {
  std::string fileID;
  int64_t flags = 0;
  std::string file;  // the archived MBFile
};

// A file of the backup: its domain and path on the phone, and the name the user knows it by.
struct BackupFileName {
  std::string_view domain;
  std::string_view relativePath;
  std::string_view name;
};

inline constexpr BackupFileName kBackupMessages = {"HomeDomain", "Library/SMS/sms.db", "sms.db"};
inline constexpr BackupFileName kBackupWhatsApp = {
    "AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "ChatStorage.sqlite",
    "ChatStorage.sqlite"};
inline constexpr BackupFileName kBackupAddressBook = {
    "HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", "AddressBook.sqlitedb"};
inline constexpr BackupFileName kBackupCalls = {
    "HomeDomain", "Library/CallHistoryDB/CallHistory.storedata", "CallHistory.storedata"};

// The preference key of the folder the user chose for the backups.
inline constexpr const char* kBackupSettingKey = "backupIPhone";

// Where backups are looked for under `home`, in this order: the folder of the "backupIPhone"
// setting (when set), ~/iPhone, ~/Backup and the Documents folder.
std::vector<std::filesystem::path> iphoneBackupRoots(const std::filesystem::path& home);

// The newest finished backup in a folder one level below the roots that holds Manifest.db.
// A backup in progress, or one whose Status.plist or Manifest.plist cannot be read, is skipped
// with its line in `context`. Nothing, silently, when no root holds a backup.
std::optional<IPhoneBackup> findIPhoneBackup(ScanContext& context);

// The row of `file` in backup.manifest. Nothing, with its line, when Manifest.db cannot be read;
// nothing, with its line only when `required`, when it does not list the file.
std::optional<BackupRow> backupRow(const IPhoneBackup& backup, const BackupFileName& file,
                                   ScanContext& context, bool required);

// Where the backup keeps the file of `row`: a fileID of 40 hexadecimal digits naming a regular
// file inside the backup reached without a link. Nothing, with its line, otherwise.
std::optional<std::filesystem::path> backupPayload(const IPhoneBackup& backup, const BackupRow& row,
                                                   const BackupFileName& file,
                                                   ScanContext& context);

// Where `backup` keeps `file`: its Manifest.db row, a fileID of 40 hexadecimal digits and a
// regular file inside the backup reached without a link. Nothing, with its line in `context`,
// when any of that fails; nothing, silently, when Manifest.db does not list the file and it is
// not `required`.
std::optional<std::filesystem::path> backupFile(const IPhoneBackup& backup,
                                                const BackupFileName& file, ScanContext& context,
                                                bool required = true);

// The problem line of `file` of the backup: "{name} (backup dell'iPhone): {error}".
std::string backupProblem(const BackupFileName& file, std::string_view error);

}  // namespace zirta
