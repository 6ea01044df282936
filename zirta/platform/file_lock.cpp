/*
 * Takes exclusive flock locks either on a lock file or on a folder it has just made. A lock file
 * can be waited for, tried once, or polled until a deadline. A folder is removed only while its
 * lock is held. An fd_ of -1 marks failure, and closing the descriptor releases the lock.
 */
#include "zirta/platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace zirta::platform {

namespace {
constexpr auto kRetryStep = std::chrono::milliseconds(10);
}  // namespace

FileLock::FileLock(const std::filesystem::path& path, Wait wait) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  // With LOCK_NB a held lock fails at once instead of waiting.
  const int operation = LOCK_EX | (wait == Wait::kNoWait ? LOCK_NB : 0);
  while (::flock(fd_, operation) != 0) {
    // Only a blocking wait retries after a signal; kNoWait gives up on any failure.
    if (errno == EINTR && wait == Wait::kBlock) continue;
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

FileLock::FileLock(const std::filesystem::path& path, std::chrono::milliseconds limit) {
  // The deadline is taken before open, so the time spent opening counts against the limit.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // A signal counts as busy and is retried; any other error gives up at once.
    const bool busy = errno == EWOULDBLOCK || errno == EINTR;
    if (!busy || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    std::this_thread::sleep_for(kRetryStep);
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

LockedFolder::LockedFolder(const std::filesystem::path& path) {
  // mkdir fails when anything exists at `path`, so only a folder made here is locked.
  if (::mkdir(path.c_str(), 0755) != 0) return;
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) return;
  // Between mkdir and flock a sweeper may have found the folder free and removed it: the
  // folder we lock must still be the one at `path`.
  struct stat held, named;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) break;
  }
  // If removeIfFree removed the folder before this lock was taken, lstat fails or finds another
  // inode, and made() becomes false.
  if (::fstat(fd_, &held) != 0 || ::lstat(path.c_str(), &named) != 0 ||
      held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
    ::close(fd_);
    fd_ = -1;
  }
}

LockedFolder::~LockedFolder() {
  if (fd_ >= 0) ::close(fd_);
}

bool removeIfFree(const std::filesystem::path& path, const std::function<bool()>& mayRemove) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  // A held LockedFolder makes the non-blocking lock fail, and mayRemove is called only once the
  // lock is taken.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && mayRemove()) {
    std::error_code error;
    removed = std::filesystem::remove_all(path, error) > 0 && !error;
  }
  ::close(fd);
  return removed;
}

}  // namespace zirta::platform
