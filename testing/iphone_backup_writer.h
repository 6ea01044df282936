// Writes an iPhone's backup folder as idevicebackup2 leaves it: <root>/<UDID>/ with Status.plist,
// Manifest.plist (binary property lists), Manifest.db (the Files table) and each file under
// <fileID[0:2]>/<fileID>. Shared by the tests and the fuzz seeds. Building errors are programming
// errors: the writer aborts. Thread-compatible.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace zirta::testing {

// The statements that create Manifest.db and an iPhone's AddressBook.sqlitedb.
extern const char* const kManifestSchema;
extern const char* const kIOSAddressBookSchema;

// The fileID of a file of the backup: the SHA-1 of "{domain}-{relativePath}", for the files the
// program reads.
std::string backupFileID(std::string_view domain, std::string_view relativePath);

class IPhoneBackupWriter {
 public:
  // A finished, unencrypted backup made at `date` (seconds since 1970) in root/udid.
  IPhoneBackupWriter(std::filesystem::path root, double date,
                     std::string udid = "00008030-001A2B3C4D5E802E");

  const std::filesystem::path& folder() const { return folder_; }

  // Copies `source` into the backup as domain/relativePath, listed under `fileID` (the right one
  // when empty); gives where it lies.
  std::filesystem::path addFile(std::string_view domain, std::string_view relativePath,
                                const std::filesystem::path& source, std::string fileID = "");
  // Lists a row in Files without a file behind it.
  void listFile(std::string_view domain, std::string_view relativePath, const std::string& fileID,
                int flags = 1);

  // Writes Status.plist with `state` ("finished" for a done backup) and the backup's date.
  void writeStatus(const std::string& state);
  // Writes Manifest.plist.
  void writeManifest(bool encrypted);
  // Replaces one of the backup's files by `bytes`.
  void writeRaw(const std::string& name, const std::string& bytes) const;

  // Encrypts the backup as iOS does, once every file is in: a keybag whose four class keys are
  // wrapped (RFC 3394) with the key `password` gives (PBKDF2-SHA-256 with `slowIterations`, then
  // PBKDF2-SHA-1 with `iterations`), each listed file under a key of its own held in its row for
  // class 3, Manifest.db under the ManifestKey, all with AES-256-CBC and a zero IV.
  void encrypt(const std::string& password, uint32_t iterations = 10,
               uint32_t slowIterations = 100);
  // A keybag for `password` whose class keys, made at random, go to `classKeys`.
  static std::string keybag(const std::string& password, uint32_t iterations,
                            uint32_t slowIterations, std::map<uint32_t, std::string>& classKeys);

 private:
  std::filesystem::path folder_;
  double date_;
};

}  // namespace zirta::testing
