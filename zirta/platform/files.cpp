#include "zirta/platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace zirta::platform {

namespace {

// Temporary files are the target's name, this suffix and six characters from mkstemp.
constexpr std::string_view kTempSuffix = ".tmp-";
constexpr size_t kTempRandomLength = 6;
// An unlocked temporary file this old belongs to a writer that was killed.
constexpr time_t kStaleTempSeconds = 60;

// Opens `path` for reading without blocking on a FIFO and checks on the descriptor that it is a
// regular file. The descriptor (owned by the caller) or the status explaining its absence.
int openRegular(const std::filesystem::path& path, FileStatus& status, off_t* size = nullptr,
                FinalLink link = FinalLink::kFollow) {
  const int noFollow = link == FinalLink::kRefuse ? O_NOFOLLOW : 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | noFollow);
  if (fd < 0) {
    status = errno == ENOENT || errno == ENOTDIR ? FileStatus::kNotFound : FileStatus::kFailed;
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    status = FileStatus::kFailed;
    return -1;
  }
  if (size != nullptr) *size = st.st_size;
  status = FileStatus::kOkay;
  return fd;
}

// Removes, in `folder`, the temporary files whose name is a target's name beginning with
// `prefix` (any target when empty) followed by the suffix and mkstemp's six characters, once
// they are older than kStaleTempSeconds and no writer holds them locked: a writer killed before
// its rename left them.
void sweepTemporaries(const std::filesystem::path& folder, std::string_view prefix) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    const size_t tail = kTempSuffix.size() + kTempRandomLength;
    if (name.size() <= tail || !name.starts_with(prefix) ||
        name.substr(name.size() - tail, kTempSuffix.size()) != kTempSuffix) {
      continue;
    }
    if (!prefix.empty() && name.size() != prefix.size() + tail) continue;
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || now - st.st_mtime <= kStaleTempSeconds) continue;
    const int fd =
        openat(dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlinkat(dirfd(dir), entry->d_name, 0);
    ::close(fd);
  }
  closedir(dir);
}

}  // namespace

FileContents readRegularFile(const std::filesystem::path& path, size_t limit) {
  FileContents result;
  off_t size = 0;
  int fd = openRegular(path, result.status, &size);
  if (fd < 0) return result;
  if (static_cast<uint64_t>(size) > limit) {
    ::close(fd);
    result.status = FileStatus::kTooLarge;
    return result;
  }
  // The file may grow while it is read: never read past the limit.
  std::string bytes;
  bytes.reserve(static_cast<size_t>(size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.status = FileStatus::kFailed;
      break;
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > limit) {
      result.status = FileStatus::kTooLarge;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (result.status == FileStatus::kOkay) result.bytes = std::move(bytes);
  return result;
}

RegularFile::RegularFile(const std::filesystem::path& path, FinalLink link) {
  FileStatus status;
  off_t size = 0;
  fd_ = openRegular(path, status, &size, link);
  if (fd_ >= 0) size_ = static_cast<uint64_t>(size);
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

ssize_t RegularFile::read(char* buffer, size_t count) {
  if (fd_ < 0) return -1;
  for (;;) {
    ssize_t n = ::read(fd_, buffer, count);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

std::optional<std::string> readFile(const std::filesystem::path& path, size_t limit) {
  FileContents contents = readRegularFile(path, limit);
  if (contents.status != FileStatus::kOkay) return std::nullopt;
  return std::move(contents.bytes);
}

FileStatus regularFileStatus(const std::filesystem::path& path) {
  FileStatus status;
  int fd = openRegular(path, status);
  if (fd >= 0) ::close(fd);
  return status;
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view content, unsigned mode,
                         bool createFolders) {
  std::error_code ec;
  if (createFolders && path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
  }
  sweepTemporaries(path.has_parent_path() ? path.parent_path() : ".", path.filename().string());
  std::string temp = path.string() + std::string(kTempSuffix) + "XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  // Held until the rename: a sweeper leaves a temporary file alone while its writer lives.
  (void)flock(fd, LOCK_EX);
  const char* data = content.data();
  size_t left = content.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  // mkstemp creates 0600; most of our files are ordinary user files.
  ok = ok && fchmod(fd, static_cast<mode_t>(mode)) == 0 && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok && rename(temp.c_str(), path.c_str()) == 0) return true;
  unlink(temp.c_str());
  return false;
}

void removeStaleTemporaries(const std::filesystem::path& folder) { sweepTemporaries(folder, ""); }

std::optional<double> modificationTime(const std::filesystem::path& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
}

namespace {

// "-YYYYMMDD-HHMMSS" of the local time now.
std::string stampNow() {
  time_t now = time(nullptr);
  tm parts{};
  localtime_r(&now, &parts);
  char text[32];
  strftime(text, sizeof text, "-%Y%m%d-%H%M%S", &parts);
  return text;
}

}  // namespace

bool keepAside(const std::filesystem::path& path, size_t limit) {
  const std::string base = path.string() + ".corrupt";
  std::vector<std::string> names{base};
  const std::string stamped = base + stampNow();
  names.push_back(stamped);
  for (int n = 2; n <= 9; ++n) names.push_back(stamped + "-" + std::to_string(n));
  for (const std::string& name : names) {
    if (::link(path.c_str(), name.c_str()) == 0) return true;
    if (errno == EEXIST) continue;
    // No hard links here: copy, still never over an earlier copy.
    std::error_code ec;
    if (std::filesystem::exists(name, ec) || ec) continue;
    auto bytes = readFile(path, limit);
    return bytes && writeFileAtomically(name, *bytes);
  }
  return false;
}

bool isWritableFolder(const std::filesystem::path& folder) {
  return ::access(folder.c_str(), W_OK) == 0;
}

std::optional<std::string> swapEntries(const std::filesystem::path& a,
                                       const std::filesystem::path& b) {
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
    return std::nullopt;
  return std::string(std::strerror(errno));
}

std::optional<std::string> moveToFreePlace(const std::filesystem::path& from,
                                           const std::filesystem::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return std::nullopt;
  }
  return std::string(std::strerror(errno));
}

}  // namespace zirta::platform
