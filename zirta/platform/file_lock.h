// An exclusive advisory lock (flock) on a lock file, shared between processes, held for the
// lifetime of the object. The descriptor is closed on exec, so a program we start can never keep
// the lock after we are gone. One object per holder; not shared between threads.
#pragma once

#include <chrono>
#include <filesystem>

namespace zirta::platform {

class FileLock {
 public:
  enum class Wait { kBlock, kNoWait };

  // Creates the lock file if needed and takes the lock, waiting for it or not; held() tells
  // whether it was taken.
  FileLock(const std::filesystem::path& path, Wait wait);
  // Waits at most `limit` for the lock, trying again every few milliseconds: a holder that
  // hangs cannot hold us without end.
  FileLock(const std::filesystem::path& path, std::chrono::milliseconds limit);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace zirta::platform
