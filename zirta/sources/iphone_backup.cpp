/*
 * Finds the newest finished iPhone backup under a list of root folders and maps phone files to
 * their payloads inside it. findIPhoneBackup walks each root from iphoneBackupRoots, keeps
 * subfolders that hold a regular Manifest.db, and lets readBackup check Status.plist and then
 * Manifest.plist before it picks the latest date. backupFile then chains backupRow, which looks
 * the file up in Manifest.db, with backupPayload, which turns the fileID into a path and refuses
 * links, wrong types and paths outside the backup. Each refusal appends a line to context.problems
 * and returns nothing, so callers only need to test the optional.
 */
#include "zirta/sources/iphone_backup.h"

#include <plist/plist.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "zirta/platform/documents.h"
#include "zirta/platform/files.h"
#include "zirta/platform/preferences.h"
#include "zirta/sources/database.h"
#include "zirta/sources/plist.h"
#include "zirta/sources/texts.h"

namespace zirta {

namespace texts = source_texts;

namespace {

// Status.plist and Manifest.plist are a few kilobytes; anything larger is not one of them.
constexpr size_t kMaxPropertyListBytes = size_t{1} << 20;
// A folder of documents may hold many entries; backups are among the first few hundred.
constexpr int kMaxEntriesLooked = 2000;
// A Manifest.db fileID is 40 lowercase hexadecimal digits; backupPayload rejects any other length
// or character.
constexpr size_t kFileIDLength = 40;

bool isLowerHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The bytes of a property list of the backup, or nothing with its line.
std::optional<std::string> backupList(const std::filesystem::path& file, ScanContext& context) {
  // The problem lines name the list file and its backup folder, so they are built from the path
  // before anything is read.
  const std::string name = file.filename().string();
  // Reading stops at kMaxPropertyListBytes, so an oversized file takes the default branch and is
  // reported as unreadable.
  platform::FileContents contents = platform::readRegularFile(file, kMaxPropertyListBytes);
  switch (contents.status) {
    case platform::FileStatus::kOkay:
      return std::move(contents.bytes);
    // A missing list gets its own message; every other status, such as too large or not a regular
    // file, shares the unreadable one.
    case platform::FileStatus::kNotFound:
      context.problems.push_back(
          texts::fill(texts::kBackupListMissing, {name, file.parent_path().string()}));
      return std::nullopt;
    default:
      context.problems.push_back(
          texts::fill(texts::kBackupListUnreadable, {name, file.parent_path().string()}));
      return std::nullopt;
  }
}

void unreadableList(const std::filesystem::path& file, ScanContext& context) {
  context.problems.push_back(texts::fill(texts::kBackupListUnreadable,
                                         {file.filename().string(), file.parent_path().string()}));
}

// The backup in `folder`, or nothing (with its line) when it is not a finished one.
std::optional<IPhoneBackup> readBackup(const std::filesystem::path& root,
                                       const std::filesystem::path& folder, ScanContext& context) {
  // Status.plist is read first, so a backup still in progress is skipped before its Manifest.plist
  // is touched.
  std::optional<std::string> statusBytes = backupList(folder / "Status.plist", context);
  if (!statusBytes) return std::nullopt;
  std::optional<StatusList> status = parseStatusList(*statusBytes);
  if (!status) {
    unreadableList(folder / "Status.plist", context);
    return std::nullopt;
  }
  // Any state other than "finished", including an empty one from a list without SnapshotState,
  // skips the backup with a line.
  if (status->snapshotState != "finished") {
    context.problems.push_back(texts::fill(texts::kBackupInProgress, {folder.string()}));
    return std::nullopt;
  }
  std::optional<std::string> manifestBytes = backupList(folder / "Manifest.plist", context);
  if (!manifestBytes) return std::nullopt;
  std::optional<ManifestList> manifest = parseManifestList(*manifestBytes);
  if (!manifest) {
    unreadableList(folder / "Manifest.plist", context);
    return std::nullopt;
  }

  IPhoneBackup backup;
  backup.root = root;
  std::error_code ec;
  // The canonical folder is what backupPayload compares resolved payload paths against. If it
  // cannot be resolved, the backup is dropped without a line.
  backup.folder = std::filesystem::canonical(folder, ec);
  if (ec) return std::nullopt;
  backup.manifest = backup.folder / "Manifest.db";
  backup.encrypted = manifest->encrypted;
  backup.keybag = std::move(manifest->keybag);
  backup.manifestKey = std::move(manifest->manifestKey);
  // The date comes from Status.plist's Date when present. Otherwise it falls back to Manifest.db's
  // modification time, and to 0 when even that fails, which makes any dated backup win the
  // comparison in findIPhoneBackup.
  backup.date =
      status->date ? *status->date : platform::modificationTime(folder / "Manifest.db").value_or(0);
  return backup;
}

// Returns an empty string for a missing key or a non-data value, so an unencrypted backup ends up
// with an empty keybag and manifest key.
std::string dataItem(plist_t dict, const char* key) {
  plist_t node = plist_dict_get_item(dict, key);
  if (node == nullptr || plist_get_node_type(node) != PLIST_DATA) return "";
  uint64_t length = 0;
  const char* data = plist_get_data_ptr(node, &length);
  return data != nullptr ? std::string(data, static_cast<size_t>(length)) : "";
}

bool isRegular(const std::filesystem::path& path) {
  struct stat st;
  // stat follows links, so a link to a regular Manifest.db also marks its folder as a candidate.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::optional<StatusList> parseStatusList(std::string_view bytes) {
  Plist list = parsePlist(bytes);
  // Either format goes through parsePlist; a root that is not a dictionary returns nothing, and
  // readBackup treats that as an unreadable list.
  if (!list || plist_get_node_type(list.get()) != PLIST_DICT) return std::nullopt;
  plist_t dict = static_cast<plist_t>(list.get());
  StatusList status;
  if (plist_t state = plist_dict_get_item(dict, "SnapshotState");
      state != nullptr && plist_get_node_type(state) == PLIST_STRING) {
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(state, &length);
    if (text != nullptr) status.snapshotState.assign(text, static_cast<size_t>(length));
  }
  if (plist_t date = plist_dict_get_item(dict, "Date");
      date != nullptr && plist_get_node_type(date) == PLIST_DATE) {
    int32_t seconds = 0, micro = 0;
    plist_get_date_val(date, &seconds, &micro);
    // A plist date counts seconds from its own reference epoch, and kReferenceDateOffset moves it
    // to 1970. For example, seconds 10 with micro 250000 gives kReferenceDateOffset + 10.25.
    status.date = kReferenceDateOffset + seconds + micro / 1e6;
  }
  return status;
}

std::optional<ManifestList> parseManifestList(std::string_view bytes) {
  Plist list = parsePlist(bytes);
  if (!list || plist_get_node_type(list.get()) != PLIST_DICT) return std::nullopt;
  plist_t dict = static_cast<plist_t>(list.get());
  ManifestList manifest;
  if (plist_t encrypted = plist_dict_get_item(dict, "IsEncrypted");
      encrypted != nullptr && plist_get_node_type(encrypted) == PLIST_BOOLEAN) {
    uint8_t value = 0;
    plist_get_bool_val(encrypted, &value);
    // A missing or non-boolean IsEncrypted leaves encrypted false.
    manifest.encrypted = value != 0;
  }
  manifest.keybag = dataItem(dict, "BackupKeyBag");
  manifest.manifestKey = dataItem(dict, "ManifestKey");
  return manifest;
}

std::string backupProblem(const BackupFileName& file, std::string_view error) {
  return texts::fill(texts::kBackupFileProblem, {file.name, error});
}

std::vector<std::filesystem::path> iphoneBackupRoots(const std::filesystem::path& home) {
  std::vector<std::filesystem::path> roots;
  if (auto chosen = platform::Preferences(home).get(kBackupSettingKey);
      chosen && chosen->is_string()) {
    std::string text = chosen->get<std::string>();
    // "~" alone and "~/x" are expanded against home. For example, "~/iPhone" becomes home/iPhone,
    // which then equals the usual root and is not added a second time.
    if (text == "~" || text.starts_with("~/")) text = home.string() + text.substr(1);
    if (!text.empty()) {
      std::filesystem::path folder(text);
      // A relative setting is taken from home, and an empty one adds no root.
      roots.push_back(folder.is_absolute() ? folder : home / folder);
    }
  }
  for (const std::filesystem::path& usual :
       {home / "iPhone", home / "Backup", platform::documentsFolder(home)}) {
    // Duplicates are found by comparing paths as written, not canonically; findIPhoneBackup's
    // canonical check covers roots that reach the same folder another way.
    if (std::find(roots.begin(), roots.end(), usual) == roots.end()) roots.push_back(usual);
  }
  return roots;
}

std::optional<IPhoneBackup> findIPhoneBackup(ScanContext& context) {
  std::optional<IPhoneBackup> newest;
  std::vector<std::filesystem::path> seen;
  for (const std::filesystem::path& root : iphoneBackupRoots(context.home)) {
    std::vector<std::filesystem::path> folders;
    std::error_code ec;
    int looked = 0;
    // The cap counts every entry, not only the folders that qualify, and a root that cannot be
    // listed is simply skipped.
    for (std::filesystem::directory_iterator it(root, ec), end;
         !ec && it != end && looked < kMaxEntriesLooked; it.increment(ec), ++looked) {
      std::error_code typeError;
      if (it->is_directory(typeError) && isRegular(it->path() / "Manifest.db")) {
        folders.push_back(it->path());
      }
    }
    // Sorting makes the scan order, and so which backup wins a tie, independent of directory
    // order.
    std::sort(folders.begin(), folders.end());
    for (const std::filesystem::path& folder : folders) {
      std::error_code canonicalError;
      std::filesystem::path canonical = std::filesystem::canonical(folder, canonicalError);
      // A folder reached through two roots or through a link is read only once; one that cannot be
      // made canonical is skipped without a line.
      if (canonicalError || std::find(seen.begin(), seen.end(), canonical) != seen.end()) continue;
      seen.push_back(canonical);
      std::optional<IPhoneBackup> backup = readBackup(root, folder, context);
      // Only a strictly later date replaces the current choice, so among equal dates the first
      // backup in root order, then name order, is kept.
      if (backup && (!newest || backup->date > newest->date)) newest = std::move(backup);
    }
  }
  return newest;
}

std::optional<BackupRow> backupRow(const IPhoneBackup& backup, const BackupFileName& file,
                                   ScanContext& context, bool required) {
  // Manifest.db is opened anew on every call, from backup.manifest, which unlockBackup may have
  // pointed at a decrypted copy.
  std::optional<Database> manifest = Database::openSnapshot(backup.manifest, context.problems);
  if (!manifest) return std::nullopt;
  Statement stmt = manifest->prepare(
      "SELECT fileID, flags, file FROM Files WHERE domain = ?1 AND relativePath = ?2",
      context.problems);
  if (!stmt) return std::nullopt;
  // SQLITE_STATIC does not copy, so the domain and path views must stay alive until the statement
  // is done, as the constant names in the header do.
  sqlite3_bind_text(stmt.get(), 1, file.domain.data(), static_cast<int>(file.domain.size()),
                    SQLITE_STATIC);
  sqlite3_bind_text(stmt.get(), 2, file.relativePath.data(),
                    static_cast<int>(file.relativePath.size()), SQLITE_STATIC);
  // Only the first matching row is used. A file that is not listed yields a line only when it is
  // required.
  if (!stmt.step()) {
    if (required) context.problems.push_back(backupProblem(file, texts::kBackupFileNotListed));
    return std::nullopt;
  }
  // A NULL fileID or file becomes an empty string, which then fails the fileID check in
  // backupPayload.
  return BackupRow{str(stmt.get(), 0).value_or(""), sqlite3_column_int64(stmt.get(), 1),
                   blob(stmt.get(), 2).value_or("")};
}

std::optional<std::filesystem::path> backupPayload(const IPhoneBackup& backup, const BackupRow& row,
                                                   const BackupFileName& file,
                                                   ScanContext& context) {
  const std::string& id = row.fileID;
  if (id.size() != kFileIDLength || !isLowerHex(id)) {
    context.problems.push_back(backupProblem(file, texts::kBackupFileIDInvalid));
    return std::nullopt;
  }
  // A flags value of 1 marks a plain file in Files; directories and links carry other values and
  // are refused.
  if (row.flags != 1) {
    context.problems.push_back(backupProblem(file, texts::kNotARegularFile));
    return std::nullopt;
  }
  // Payloads live in a bucket named by the first two digits, so fileID ab12… sits at
  // folder/ab/ab12….
  const std::filesystem::path bucket = backup.folder / id.substr(0, 2);
  const std::filesystem::path path = bucket / id;
  struct stat st;
  // lstat does not follow links, so a bucket that is a link or a file is refused. A bucket that
  // does not exist falls through to the payload's lstat and is reported as missing.
  if (lstat(bucket.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    context.problems.push_back(backupProblem(file, texts::kBackupFileLinked));
    return std::nullopt;
  }
  if (lstat(path.c_str(), &st) != 0) {
    context.problems.push_back(backupProblem(file, texts::kBackupFileMissing));
    return std::nullopt;
  }
  if (S_ISLNK(st.st_mode)) {
    context.problems.push_back(backupProblem(file, texts::kBackupFileLinked));
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    context.problems.push_back(backupProblem(file, texts::kNotARegularFile));
    return std::nullopt;
  }
  // The folder was made canonical: a real path outside it came through a link somewhere.
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(path, ec);
  // The payload must sit exactly two levels below the canonical folder, in its own bucket;
  // anything that resolves elsewhere counts as linked.
  if (ec || real.parent_path().parent_path() != backup.folder) {
    context.problems.push_back(backupProblem(file, texts::kBackupFileLinked));
    return std::nullopt;
  }
  return real;
}

// Chains the two steps, so the required flag only matters for the lookup; every payload failure is
// reported either way.
std::optional<std::filesystem::path> backupFile(const IPhoneBackup& backup,
                                                const BackupFileName& file, ScanContext& context,
                                                bool required) {
  std::optional<BackupRow> row = backupRow(backup, file, context, required);
  if (!row) return std::nullopt;
  return backupPayload(backup, *row, file, context);
}

}  // namespace zirta
