// Exclusive advisory locks (flock), shared between processes, held for the lifetime of the
// object: on a lock file, or on a working folder of its own, so that the leftovers of a killed
// process (whose locks the kernel releases) can be told from a folder in use. Descriptors are
// closed on exec, so a program we start can never keep a lock after we are gone. One object per
// holder; not shared between threads.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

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

// A new folder, locked on the folder itself for the object's lifetime; it is not removed.
class LockedFolder {
 public:
  // Makes the folder at `path` (its parent must exist; `path` must not) and locks it. made()
  // is false when the folder could not be made, or was taken away by removeIfFree before it
  // was locked.
  explicit LockedFolder(const std::filesystem::path& path);
  ~LockedFolder();
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;

  bool made() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Removes the folder at `path` with everything in it when no LockedFolder holds it and
// `mayRemove` (asked while the lock is held) agrees; a symbolic link or a file is left alone.
// True when it was removed.
bool removeIfFree(
    const std::filesystem::path& path,
    const std::function<bool()>& mayRemove = [] { return true; });

}  // namespace zirta::platform
