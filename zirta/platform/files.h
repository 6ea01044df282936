// Small file operations every subsystem needs: whole-file reads, atomic replacement and
// modification times. Thread-safe; errors come back as values, never as exceptions.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zirta::platform {

// The largest file of ours that readFile reads by default: the caches.
inline constexpr size_t kCacheFileLimit = size_t{64} << 20;

// What reading a file gave. kNotFound is kept apart from kFailed so that a file that exists but
// cannot be read (permissions, a special file) is never taken for a missing one.
enum class FileStatus {
  kOkay,
  kNotFound,  // no such file
  kFailed,    // exists but cannot be opened or read, or is not a regular file
  kTooLarge,  // a regular file longer than the limit asked for
};

struct FileContents {
  FileStatus status = FileStatus::kNotFound;
  std::string bytes;  // only with kOkay
};

// Reads the whole file at `path` when it is a regular file of at most `limit` bytes. The file
// is opened without waiting and checked on the descriptor, so a FIFO, a device or a link to one
// is refused at once instead of blocking the reader or feeding it without end.
FileContents readRegularFile(const std::filesystem::path& path, size_t limit);

// The whole content of a regular file of at most `limit` bytes, or nothing for any other
// outcome of readRegularFile.
std::optional<std::string> readFile(const std::filesystem::path& path,
                                    size_t limit = kCacheFileLimit);

// Whether `path` opens as a regular file (checked as readRegularFile does, reading nothing):
// kOkay, kNotFound or kFailed.
FileStatus regularFileStatus(const std::filesystem::path& path);

// Whether a symbolic link in the last place of a path is followed to the file it names.
enum class FinalLink { kFollow, kRefuse };

// A regular file opened for reading piece by piece, closed with the object: opened and checked
// as readRegularFile does (a symbolic link to a regular file is followed, unless `link` refuses
// it: a link is then no regular file). The size is the descriptor's, so a file swapped after a
// check is never the one measured.
class RegularFile {
 public:
  explicit RegularFile(const std::filesystem::path& path, FinalLink link = FinalLink::kFollow);
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // False when the file is missing, unreadable or not a regular file.
  bool isOpen() const { return fd_ >= 0; }
  // The size in bytes when it was opened.
  uint64_t size() const { return size_; }
  // Reads up to `count` bytes into `buffer`: the number read, 0 at the end, -1 on an error
  // (an interrupted read is repeated).
  ssize_t read(char* buffer, size_t count);

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Writes `content` to a temporary file beside `path`, flushes it and renames it over `path`, so
// a reader sees either the old or the new file, with the permissions `mode`. Creates missing
// parent folders unless `createFolders` is false (the write then fails when the folder is
// missing). The temporary file is locked while it is written; first removes the unlocked
// temporary files of `path` older than a minute, left by writers that were killed. False on
// failure (the old file is then untouched).
bool writeFileAtomically(const std::filesystem::path& path, std::string_view content,
                         unsigned mode = 0644, bool createFolders = true);

// Keeps the file at `path` aside before it is written over, under a name no earlier copy holds:
// `path`.corrupt, then `path`.corrupt-YYYYMMDD-HHMMSS of the local time (with a counter when
// that is taken too). A hard link keeps the bytes without reading them and never replaces an
// existing name; where links are not supported, up to `limit` bytes are copied. False when the
// file could not be kept.
bool keepAside(const std::filesystem::path& path, size_t limit = kCacheFileLimit);

// Removes from `folder` every temporary file of writeFileAtomically, whatever its target, that
// is older than a minute and that no writer holds: what killed writers left.
void removeStaleTemporaries(const std::filesystem::path& folder);

// Modification time in seconds since 1970 (with fraction), or nothing when the file's
// attributes cannot be read.
std::optional<double> modificationTime(const std::filesystem::path& path);

// Whether this process has write permission on the folder `folder`.
bool isWritableFolder(const std::filesystem::path& folder);

// Swaps the entries at `a` and `b` (files or folders, both present) in one step, so that a
// reader of either path sees the old or the new entry, never none. Nothing when done, otherwise
// the system's description of the failure.
std::optional<std::string> swapEntries(const std::filesystem::path& a,
                                       const std::filesystem::path& b);

// Moves the entry at `from` to `to` in one step, only when nothing is at `to`. Nothing when
// done, otherwise the system's description of the failure.
std::optional<std::string> moveToFreePlace(const std::filesystem::path& from,
                                           const std::filesystem::path& to);

}  // namespace zirta::platform
