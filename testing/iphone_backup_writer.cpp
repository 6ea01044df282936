/*
 * Builds an iPhone backup folder on disk for tests. The constructor creates the UDID folder, an
 * empty Manifest.db from kManifestSchema, a "finished" Status.plist and an unencrypted
 * Manifest.plist. addFile copies a file under the two-character subfolder named by its fileID and
 * lists its row in Files; listFile adds only the row. encrypt must come after every file is added:
 * it reads the rows with flags 1, rewrites each of their files and then Manifest.db itself with
 * AES-256-CBC, and replaces Manifest.plist with one holding the keybag and the wrapped manifest
 * key.
 */
#include "testing/iphone_backup_writer.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <plist/plist.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "testing/phone_stores.h"
#include "zirta/core/clock.h"

namespace zirta::testing {

// Files is keyed by fileID, and its file column stays NULL until encrypt fills it with the
// archived MBFile.
const char* const kManifestSchema =
    R"sql(CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT, flags INTEGER, file BLOB);
CREATE INDEX FilesDomainIdx ON Files(domain);
CREATE INDEX FilesRelativePathIdx ON Files(relativePath);
CREATE INDEX FilesFlagsIdx ON Files(flags);
CREATE TABLE Properties (key TEXT PRIMARY KEY, value BLOB);)sql";

// Only tables are declared; no code in this file runs these statements.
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

// Takes ownership of `dict`: it is freed after writing, so callers must not touch it afterwards.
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

// Only four precomputed pairs are known, looked up by domain + "-" + relativePath such as
// "HomeDomain-Library/SMS/sms.db"; any other pair aborts instead of hashing.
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
  // A non-empty fileID is used as given, with no check against the domain and path.
  if (fileID.empty()) fileID = backupFileID(domain, relativePath);
  listFile(domain, relativePath, fileID);
  // The subfolder is the fileID's first two characters, so "3d0d7e5f..." lands in 3d/;
  // overwrite_existing lets the same file be added twice.
  std::filesystem::path target = folder_ / fileID.substr(0, 2) / fileID;
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
  return target;
}

void IPhoneBackupWriter::listFile(std::string_view domain, std::string_view relativePath,
                                  const std::string& fileID, int flags) {
  // fileID is the primary key, so listing an existing ID replaces its row and clears its file
  // column; only rows with flags 1 are later encrypted.
  execSql(folder_ / "Manifest.db",
          "INSERT OR REPLACE INTO Files (fileID, domain, relativePath, flags) VALUES (" +
              sqlText(fileID) + ", " + sqlText(std::string(domain)) + ", " +
              sqlText(std::string(relativePath)) + ", " + std::to_string(flags) + ")");
}

// BackupState is always "new" and UUID is the folder's name, that is, the udid.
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

// Holds no keybag or ManifestKey; encrypt writes its own dictionary instead of calling this.
void IPhoneBackupWriter::writeManifest(bool encrypted) {
  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "Date", date(date_));
  plist_dict_set_item(dict, "IsEncrypted", plist_new_bool(encrypted ? 1 : 0));
  plist_dict_set_item(dict, "Version", plist_new_string("10.0"));
  plist_dict_set_item(dict, "WasPasscodeSet", plist_new_bool(1));
  writeList(dict, folder_ / "Manifest.plist");
}

// `name` is relative to the backup folder, so writeRaw("Manifest.plist", ...) replaces the one
// written earlier.
void IPhoneBackupWriter::writeRaw(const std::string& name, const std::string& bytes) const {
  std::ofstream(folder_ / name, std::ios::binary) << bytes;
}

namespace {

// Keys, salts and UUIDs all come from here, so every run gives different bytes.
std::string randomBytes(size_t n) {
  std::string out(n, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n));
  return out;
}

// One-shot encryption. Wrap mode needs the WRAP_ALLOW flag before init and takes the default RFC
// 3394 IV from nullptr; CBC gets a zero IV and padding. The 32 spare bytes cover a padding block
// (20 bytes become 32) and the wrap's 8 extra bytes.
std::string cipher(const EVP_CIPHER* kind, const std::string& key, const std::string& data,
                   bool wrap) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (wrap) EVP_CIPHER_CTX_set_flags(ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
  const unsigned char zero[16] = {};
  EVP_EncryptInit_ex(ctx, kind, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     wrap ? nullptr : zero);
  std::string out(data.size() + 32, '\0');
  int written = 0, last = 0;
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &written,
                    reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + written, &last);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<size_t>(written + last));
  return out;
}

// A 32-byte key wrapped under a 32-byte kek comes out as 40 bytes.
std::string wrapKey(const std::string& kek, const std::string& key) {
  return cipher(EVP_aes_256_wrap(), kek, key, true);
}

// Tag, then the value's length as a big-endian 32-bit number, then the value: block("VERS",
// number(4)) is 12 bytes.
std::string block(const char* tag, const std::string& value) {
  std::string out(tag, 4);
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += static_cast<char>((value.size() >> shift) & 0xFF);
  }
  return out + value;
}

// Big-endian: 3 gives 00 00 00 03.
std::string number(uint32_t value) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
  return out;
}

// Little-endian: 3 gives 03 00 00 00, the class prefix in front of a wrapped key.
std::string littleEndian(uint32_t value) {
  std::string out;
  for (int shift = 0; shift <= 24; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
  return out;
}

// A missing file reads as an empty string.
std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The archived MBFile of a file: its size, protection class and held key.
std::string archivedFile(uint64_t size, uint32_t protectionClass, const std::string& heldKey) {
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
  plist_dict_set_item(root, "$version", plist_new_uint(100000));
  plist_t top = plist_new_dict();
  plist_dict_set_item(top, "root", plist_new_uid(1));
  plist_dict_set_item(root, "$top", top);
  // Object indexes follow append order: 0 "$null", 1 the MBFile (root UID 1), 2 the key data
  // (EncryptionKey UID 2), 3 MBFile's class, 4 NSMutableData's class; reordering breaks every UID.
  plist_t objects = plist_new_array();
  plist_array_append_item(objects, plist_new_string("$null"));
  plist_t file = plist_new_dict();
  plist_dict_set_item(file, "$class", plist_new_uid(3));
  plist_dict_set_item(file, "EncryptionKey", plist_new_uid(2));
  plist_dict_set_item(file, "ProtectionClass", plist_new_uint(protectionClass));
  plist_dict_set_item(file, "Size", plist_new_uint(size));
  plist_array_append_item(objects, file);
  plist_t key = plist_new_dict();
  plist_dict_set_item(key, "NS.data", plist_new_data(heldKey.data(), heldKey.size()));
  plist_dict_set_item(key, "$class", plist_new_uid(4));
  plist_array_append_item(objects, key);
  // Appended last so the two class dictionaries land at indexes 3 and 4.
  for (const char* name : {"MBFile", "NSMutableData"}) {
    plist_t c = plist_new_dict();
    plist_dict_set_item(c, "$classname", plist_new_string(name));
    plist_array_append_item(objects, c);
  }
  plist_dict_set_item(root, "$objects", objects);
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &bytes, &length);
  std::string out(bytes, length);
  free(bytes);
  plist_free(root);
  return out;
}

}  // namespace

std::string IPhoneBackupWriter::keybag(const std::string& password, uint32_t iterations,
                                       uint32_t slowIterations,
                                       std::map<uint32_t, std::string>& classKeys) {
  // Two stages: PBKDF2-HMAC-SHA256 of the password over slowSalt, then PBKDF2-HMAC-SHA1 of that
  // result over salt, each giving 32 bytes.
  const std::string salt = randomBytes(20);
  const std::string slowSalt = randomBytes(20);
  std::string first(32, '\0');
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                    reinterpret_cast<const unsigned char*>(slowSalt.data()),
                    static_cast<int>(slowSalt.size()), static_cast<int>(slowIterations),
                    EVP_sha256(), 32, reinterpret_cast<unsigned char*>(first.data()));
  std::string passwordKey(32, '\0');
  PKCS5_PBKDF2_HMAC(first.data(), static_cast<int>(first.size()),
                    reinterpret_cast<const unsigned char*>(salt.data()),
                    static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha1(), 32,
                    reinterpret_cast<unsigned char*>(passwordKey.data()));
  // DPWT, DPIC and DPSL describe the first stage, SALT and ITER the second; HMCK is random and
  // derived from nothing.
  std::string bag = block("VERS", number(4)) + block("TYPE", number(1)) +
                    block("UUID", randomBytes(16)) + block("HMCK", randomBytes(40)) +
                    block("WRAP", number(0)) + block("SALT", salt) +
                    block("ITER", number(iterations)) + block("DPWT", number(1)) +
                    block("DPIC", number(slowIterations)) + block("DPSL", slowSalt);
  // Classes 1 to 4 each get a fresh random key, overwriting any entry already in classKeys,
  // wrapped with the password key into a 40-byte WPKY.
  for (uint32_t protectionClass = 1; protectionClass <= 4; ++protectionClass) {
    classKeys[protectionClass] = randomBytes(32);
    bag += block("UUID", randomBytes(16)) + block("CLAS", number(protectionClass)) +
           block("WRAP", number(3)) + block("KTYP", number(0)) +
           block("WPKY", wrapKey(passwordKey, classKeys[protectionClass]));
  }
  return bag;
}

void IPhoneBackupWriter::encrypt(const std::string& password, uint32_t iterations,
                                 uint32_t slowIterations) {
  // Every file key and the manifest key are held for this one class.
  constexpr uint32_t kClass = 3;
  std::map<uint32_t, std::string> classKeys;
  const std::string bag = keybag(password, iterations, slowIterations, classKeys);

  // Each listed file under a key of its own, held for its class in its row.
  sqlite3* db = nullptr;
  // Manifest.db is still plain here; it is encrypted only after this connection closes.
  sqlite3_open((folder_ / "Manifest.db").c_str(), &db);
  // IDs and archives are collected first and the updates run after the SELECT is finalized, so no
  // UPDATE runs while it steps over the same table.
  std::vector<std::pair<std::string, std::string>> rows;
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT fileID FROM Files WHERE flags = 1", -1, &select, nullptr);
  while (sqlite3_step(select) == SQLITE_ROW) {
    const std::string id = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
    const std::filesystem::path file = folder_ / id.substr(0, 2) / id;
    // Rows listed without a file behind them are skipped and keep a NULL file column.
    if (!std::filesystem::is_regular_file(file)) continue;
    const std::string plain = readAll(file);
    const std::string key = randomBytes(32);
    // The file is overwritten in place; padding makes the ciphertext larger (100 bytes become
    // 112), so the archive records the plain size.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << cipher(EVP_aes_256_cbc(), key, plain, false);
    // The held key is 4 bytes of class plus the 40-byte wrapped key, 44 bytes in all.
    rows.emplace_back(id, archivedFile(plain.size(), kClass,
                                       littleEndian(kClass) + wrapKey(classKeys[kClass], key)));
  }
  sqlite3_finalize(select);
  for (const auto& [id, archive] : rows) {
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE Files SET file = ?1 WHERE fileID = ?2", -1, &update, nullptr);
    // SQLITE_STATIC is enough because `archive` and `id` outlive sqlite3_step.
    sqlite3_bind_blob(update, 1, archive.data(), static_cast<int>(archive.size()), SQLITE_STATIC);
    sqlite3_bind_text(update, 2, id.c_str(), -1, SQLITE_STATIC);
    sqlite3_step(update);
    sqlite3_finalize(update);
  }
  // Closed before Manifest.db is read back as bytes, so every update is in the file.
  sqlite3_close(db);

  // Manifest.db gets a random key of its own, unrelated to the file keys.
  const std::string manifestKey = randomBytes(32);
  const std::string manifest = readAll(folder_ / "Manifest.db");
  std::ofstream(folder_ / "Manifest.db", std::ios::binary | std::ios::trunc)
      << cipher(EVP_aes_256_cbc(), manifestKey, manifest, false);

  // Built afresh rather than through writeManifest, to add BackupKeyBag and ManifestKey; unlike
  // writeManifest it sets no WasPasscodeSet.
  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "Date", date(date_));
  plist_dict_set_item(dict, "IsEncrypted", plist_new_bool(1));
  plist_dict_set_item(dict, "Version", plist_new_string("10.0"));
  plist_dict_set_item(dict, "BackupKeyBag", plist_new_data(bag.data(), bag.size()));
  // Same layout as a file's held key: class prefix, then the wrapped key.
  const std::string held = littleEndian(kClass) + wrapKey(classKeys[kClass], manifestKey);
  plist_dict_set_item(dict, "ManifestKey", plist_new_data(held.data(), held.size()));
  writeList(dict, folder_ / "Manifest.plist");
}

}  // namespace zirta::testing
