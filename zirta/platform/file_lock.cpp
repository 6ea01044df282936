#include "zirta/platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace zirta::platform {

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

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace zirta::platform
