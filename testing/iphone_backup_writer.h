// Writes an iPhone's backup folder as idevicebackup2 leaves it: <root>/<UDID>/ with Status.plist,
// Manifest.plist (binary property lists), Manifest.db (the Files table) and each file under
// <fileID[0:2]>/<fileID>. Shared by the tests and the fuzz seeds. Building errors are programming
// errors: the writer aborts. Thread-compatible.
#pragma once

#include <filesystem>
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

 private:
  std::filesystem::path folder_;
  double date_;
};

}  // namespace zirta::testing
