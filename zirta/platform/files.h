// Small file operations every subsystem needs: whole-file reads, atomic replacement and
// modification times. Thread-safe; errors come back as values, never as exceptions.
#pragma once

#include <cstddef>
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

// Writes `content` to a temporary file beside `path`, flushes it and renames it over `path`, so
// a reader sees either the old or the new file, with the permissions `mode`. Creates missing
// parent folders. First removes temporary files of `path` older than an hour, left by writers
// that were killed. False on failure (the old file is then untouched).
bool writeFileAtomically(const std::filesystem::path& path, std::string_view content,
                         unsigned mode = 0644);

// Modification time in seconds since 1970 (with fraction), or nothing when the file's
// attributes cannot be read.
std::optional<double> modificationTime(const std::filesystem::path& path);

}  // namespace zirta::platform
