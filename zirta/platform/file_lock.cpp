#include "zirta/platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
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
  const int operation = LOCK_EX | (wait == Wait::kNoWait ? LOCK_NB : 0);
  while (::flock(fd_, operation) != 0) {
    if (errno == EINTR && wait == Wait::kBlock) continue;
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

FileLock::FileLock(const std::filesystem::path& path, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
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

}  // namespace zirta::platform
