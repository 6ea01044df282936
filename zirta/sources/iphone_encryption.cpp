/*
 * Opens an encrypted backup and decrypts the files the readers need into a private cache folder.
 * unlockBackup parses the keybag and unlocks its class keys with a cached derived key or with a
 * password. It then stores the derived key in a process map and in the keyring, and decrypts
 * Manifest.db into the cache, guarded by a stamp of the backup's files. decryptedBackupFile must
 * come after a successful unlockBackup, because it needs the class keys that call fills in. It
 * takes each file's wrapped key from its archived Manifest.db row, unwraps it and writes the plain
 * copy beside the manifest. Secrets are held in Wiped so they are zeroed when they go out of
 * scope.
 */
#include "zirta/sources/iphone_encryption.h"

#include <plist/plist.h>
#include <sodium.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>

#include "zirta/platform/backup_cipher.h"
#include "zirta/platform/files.h"
#include "zirta/platform/home.h"
#include "zirta/platform/keychain.h"
#include "zirta/sources/keybag.h"
#include "zirta/sources/plist.h"
#include "zirta/sources/texts.h"

namespace zirta {

namespace texts = source_texts;

namespace {

// The largest file of a backup decrypted in memory.
constexpr size_t kMaxEncryptedFileBytes = size_t{1} << 30;
// Every SQLite database starts with these bytes, so a decrypted manifest without them is taken to
// be decrypted with the wrong key.
constexpr std::string_view kSQLiteHeader = "SQLite format 3";

// Wipes a secret when it goes out of scope.
struct Wiped {
  std::string bytes;
  // Zeroes the bytes in place before the string frees them; anything moved out before this runs is
  // not covered.
  ~Wiped() { sodium_memzero(bytes.data(), bytes.size()); }
};

std::string hex(std::string_view bytes) {
  // sodium_bin2hex writes a terminating NUL and needs room for it. For example, 2 bytes need a
  // buffer of 5, and pop_back leaves 4 digits.
  std::string out(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                 bytes.size());
  out.pop_back();
  return out;
}

std::optional<std::string> unhex(std::string_view text) {
  std::string out(text.size() / 2, '\0');
  size_t length = 0;
  // An odd length is refused up front. Requiring the decoded length to equal half the text refuses
  // any string that is not hex from start to end.
  if (text.size() % 2 != 0 ||
      sodium_hex2bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                     text.size(), nullptr, &length, nullptr) != 0 ||
      length != out.size()) {
    return std::nullopt;
  }
  return out;
}

// What the keyring keeps: the keybag's salts, then the key the password gives.
std::string keyringPrefix(const Keybag& keybag) {
  return hex(keybag.salt) + "." + hex(keybag.slowSalt) + ":";
}

// The keys this process derived, by the keybag's salts: without a keyring, the slow derivation
// still runs once per process, not once per reader. Never freed, never written anywhere.
std::mutex& derivedLock() {
  // A heap object that is never destroyed stays usable even while other statics are being torn
  // down.
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::map<std::string, std::string>& derivedKeys() {
  static auto* keys = new std::map<std::string, std::string>;
  return *keys;
}

std::optional<std::string> cachedKey(const Keybag& keybag) {
  {
    // The process map is checked under the lock, and the lock is released before the slower
    // keyring call.
    std::lock_guard<std::mutex> lock(derivedLock());
    auto found = derivedKeys().find(keyringPrefix(keybag));
    if (found != derivedKeys().end()) return found->second;
  }
  std::optional<std::string> stored = platform::loadSecret(kSecretService, kBackupKeyAccount);
  if (!stored) return std::nullopt;
  const std::string prefix = keyringPrefix(keybag);
  std::optional<std::string> key;
  // A stored key made for another keybag's salts has a different prefix and is ignored, so one
  // keyring entry serves only the backup that made it.
  if (stored->starts_with(prefix)) key = unhex(std::string_view(*stored).substr(prefix.size()));
  // The keyring copy holds the key in hex, so it is wiped even when the prefix did not match.
  sodium_memzero(stored->data(), stored->size());
  return key;
}

// What changes when the phone makes a new backup into the same folder.
std::string backupStamp(const IPhoneBackup& backup) {
  std::string stamp;
  for (const char* name : {"Status.plist", "Manifest.db", "Manifest.plist"}) {
    struct stat st;
    if (stat((backup.folder / name).c_str(), &st) == 0) {
      // Each present file adds its size and its modification time in seconds and nanoseconds. For
      // example, a file of 2048 bytes changed at 100 s and 5 ns adds "2048.100.5\n"; a missing
      // file adds nothing.
      stamp += std::to_string(st.st_size) + "." + std::to_string(st.st_mtim.tv_sec) + "." +
               std::to_string(st.st_mtim.tv_nsec) + "\n";
    }
  }
  return stamp;
}

// The folder, made private (0700) with the one above it, which holds every backup's copies.
bool privateFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, ec)) return false;
  // The parent is restricted as well as the folder itself; either chmod failing counts as failure,
  // and unlockBackup then reports the manifest as undecrypted.
  return chmod(folder.parent_path().c_str(), 0700) == 0 && chmod(folder.c_str(), 0700) == 0;
}

// Removes the copies of an older backup (only the files this module writes there).
void emptyFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code removeError;
    // Only regular files are removed, so subfolders and anything below them stay.
    if (it->is_regular_file(removeError)) std::filesystem::remove(it->path(), removeError);
  }
}

plist_t item(plist_t dict, const char* key) {
  // Returns null for a null or non-dictionary node, which lets lookups nest without checks between
  // them.
  if (dict == nullptr || plist_get_node_type(dict) != PLIST_DICT) return nullptr;
  return plist_dict_get_item(dict, key);
}

// The object a keyed archive's UID names.
plist_t archived(plist_t objects, plist_t uid) {
  if (uid == nullptr || plist_get_node_type(uid) != PLIST_UID) return nullptr;
  uint64_t index = 0;
  plist_get_uid_val(uid, &index);
  // The UID indexes the archive's $objects array; an index past its end yields null instead of an
  // item.
  if (index >= plist_array_get_size(objects)) return nullptr;
  return plist_array_get_item(objects, static_cast<uint32_t>(index));
}

struct FileKey {
  std::string heldKey;  // the protection class, then the wrapped key
  uint64_t size = 0;
};

// The key and size of a file in the archived MBFile of its Manifest.db row.
std::optional<FileKey> fileKeyOf(std::string_view archive) {
  // The row's file column is a keyed archive: $top.root names the MBFile object, whose
  // EncryptionKey is either data or a UID of a dictionary holding NS.data.
  Plist root = parsePlist(archive);
  if (!root) return std::nullopt;
  plist_t objects = item(static_cast<plist_t>(root.get()), "$objects");
  if (objects == nullptr || plist_get_node_type(objects) != PLIST_ARRAY) return std::nullopt;
  plist_t file = archived(objects, item(item(static_cast<plist_t>(root.get()), "$top"), "root"));
  plist_t key = item(file, "EncryptionKey");
  if (key != nullptr && plist_get_node_type(key) == PLIST_UID) key = archived(objects, key);
  if (key != nullptr && plist_get_node_type(key) == PLIST_DICT) key = item(key, "NS.data");
  if (key == nullptr || plist_get_node_type(key) != PLIST_DATA) return std::nullopt;
  FileKey out;
  uint64_t length = 0;
  const char* data = plist_get_data_ptr(key, &length);
  out.heldKey.assign(data, static_cast<size_t>(length));
  // A missing Size leaves 0, which decryptedBackupFile reads as "keep the whole decrypted length".
  if (plist_t size = item(file, "Size");
      size != nullptr && plist_get_node_type(size) == PLIST_UINT) {
    plist_get_uint_val(size, &out.size);
  }
  return out;
}

}  // namespace

std::filesystem::path backupCacheFolder(const std::filesystem::path& home,
                                        const IPhoneBackup& backup) {
  // The cache folder is named after the backup's folder, so each backup keeps its own copies, and
  // emptyFolder only ever clears one backup's copies.
  return platform::ownPlaces(home).cache / "iphone" / backup.folder.filename();
}

bool unlockBackup(IPhoneBackup& backup, ScanContext& context,
                  std::optional<std::string_view> password) {
  const std::string where = backup.folder.string();
  std::variant<Keybag, KeybagFault> parsed = parseKeybag(backup.keybag);
  if (const KeybagFault* fault = std::get_if<KeybagFault>(&parsed)) {
    // A keybag asking for too much derivation work gets its own message; every other parse fault
    // reads as malformed.
    context.problems.push_back(texts::fill(*fault == KeybagFault::kTooMuchWork
                                               ? texts::kBackupKeybagTooMuchWork
                                               : texts::kBackupKeybagMalformed,
                                           {where}));
    return false;
  }
  const Keybag& keybag = std::get<Keybag>(parsed);

  std::optional<std::map<uint32_t, std::string>> keys;
  // A cached key is tried only when no password is given, so an explicit password always runs the
  // slow derivation.
  if (!password) {
    if (std::optional<std::string> key = cachedKey(keybag)) {
      Wiped wiped{std::move(*key)};
      // If the cached key does not unlock the keybag, keys stays empty and the password path below
      // runs.
      keys = unlockKeybag(keybag, wiped.bytes);
    }
  }
  if (!keys) {
    Wiped given;
    if (password) {
      given.bytes = std::string(*password);
    } else if (auto stored = platform::loadSecret(kSecretService, kBackupPasswordAccount)) {
      given.bytes = std::move(*stored);
    } else {
      context.problems.push_back(texts::fill(texts::kBackupEncrypted, {where}));
      return false;
    }
    Wiped key;
    if (auto derived = keybagPasswordKey(keybag, given.bytes)) key.bytes = std::move(*derived);
    // A failed derivation leaves the key empty, which ends in the same wrong-password line as a
    // key that does not unlock.
    if (!key.bytes.empty()) keys = unlockKeybag(keybag, key.bytes);
    if (!keys) {
      {
        std::lock_guard<std::mutex> lock(derivedLock());
        // A key that failed is dropped from both the process map and the keyring, so no stale key
        // is tried again.
        derivedKeys().erase(keyringPrefix(keybag));
      }
      platform::deleteSecret(kSecretService, kBackupKeyAccount);
      context.problems.push_back(texts::fill(texts::kBackupWrongPassword, {where}));
      return false;
    }
    {
      std::lock_guard<std::mutex> lock(derivedLock());
      derivedKeys()[keyringPrefix(keybag)] = key.bytes;
    }
    // The keyring entry is the keybag's salts in hex followed by the key in hex, which is the form
    // cachedKey checks its prefix against.
    Wiped stored{keyringPrefix(keybag) + hex(key.bytes)};
    platform::storeSecret(kSecretService, kBackupKeyAccount, stored.bytes);
  }

  std::optional<std::string> manifestKey = unwrapForClass(*keys, backup.manifestKey);
  const std::filesystem::path folder = backupCacheFolder(context.home, backup);
  if (!manifestKey || !privateFolder(folder)) {
    context.problems.push_back(texts::fill(texts::kBackupManifestUndecrypted, {where}));
    return false;
  }
  Wiped manifestSecret{std::move(*manifestKey)};
  const std::string stamp = backupStamp(backup);
  const std::filesystem::path decrypted = folder / "Manifest.db";
  const std::filesystem::path stampFile = folder / "stato";
  // The copy is made again when the stored stamp differs from the backup's, or when the decrypted
  // manifest is missing.
  if (platform::readFile(stampFile, 4096) != stamp ||
      platform::regularFileStatus(decrypted) != platform::FileStatus::kOkay) {
    // Clearing the folder also removes files decryptedBackupFile made for the old backup; that
    // function reuses any copy it finds, so without this it would serve stale files.
    emptyFolder(folder);
    std::optional<std::string> bytes =
        platform::readFile(backup.folder / "Manifest.db", kMaxEncryptedFileBytes);
    std::optional<std::string> plain;
    if (bytes) plain = platform::aesDecryptBackup(manifestSecret.bytes, *bytes);
    if (!plain || !plain->starts_with(kSQLiteHeader) ||
        !platform::writeFileAtomically(decrypted, *plain, 0600, false) ||
        !platform::writeFileAtomically(stampFile, stamp, 0600, false)) {
      context.problems.push_back(texts::fill(texts::kBackupManifestUndecrypted, {where}));
      return false;
    }
  }
  // From here on, backupRow reads the decrypted manifest, and classKeys lets decryptedBackupFile
  // unwrap each file's key.
  backup.manifest = decrypted;
  backup.classKeys = std::move(*keys);
  return true;
}

std::optional<std::filesystem::path> decryptedBackupFile(const IPhoneBackup& backup,
                                                         const BackupFileName& file,
                                                         ScanContext& context, bool required) {
  std::optional<BackupRow> row = backupRow(backup, file, context, required);
  if (!row) return std::nullopt;
  // The payload checks run even when a cached copy exists, so a file the backup no longer lists,
  // or one that now leads outside it, is still refused.
  std::optional<std::filesystem::path> payload = backupPayload(backup, *row, file, context);
  if (!payload) return std::nullopt;
  const std::filesystem::path target = backupCacheFolder(context.home, backup) / file.name;
  // An existing copy is trusted as current, because unlockBackup empties the folder whenever the
  // backup's stamp changes.
  if (platform::regularFileStatus(target) == platform::FileStatus::kOkay) return target;

  std::optional<FileKey> key = fileKeyOf(row->file);
  std::optional<std::string> fileKey;
  // The class keys are filled only by unlockBackup, so a backup that was never unlocked ends with
  // the undecrypted line.
  if (key) fileKey = unwrapForClass(backup.classKeys, key->heldKey);
  if (!fileKey) {
    context.problems.push_back(backupProblem(file, texts::kBackupFileUndecrypted));
    return std::nullopt;
  }
  Wiped secret{std::move(*fileKey)};
  std::optional<std::string> bytes = platform::readFile(*payload, kMaxEncryptedFileBytes);
  std::optional<std::string> plain;
  if (bytes) plain = platform::aesDecryptBackup(secret.bytes, *bytes);
  if (!plain) {
    context.problems.push_back(backupProblem(file, texts::kBackupFileUndecrypted));
    return std::nullopt;
  }
  // When Size is smaller than the decrypted bytes, the tail is cut. For example, Size 1000 with
  // 1008 decrypted bytes keeps 1000, while a Size of 0 keeps every byte.
  if (key->size != 0 && key->size < plain->size()) plain->resize(static_cast<size_t>(key->size));
  if (!platform::writeFileAtomically(target, *plain, 0600, false)) {
    context.problems.push_back(backupProblem(file, texts::kBackupFileUndecrypted));
    return std::nullopt;
  }
  return target;
}

}  // namespace zirta
