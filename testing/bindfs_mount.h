// A real FUSE file system for one test: `bindfs` mirrors a source folder onto a mount point, so
// that entries under the mount point lie on FUSE as cloud-client folders do. The mount is
// removed when the object is destroyed; declare it after the folders it uses.
#pragma once

#include <filesystem>
#include <string>

namespace zirta::testing {

class BindfsMount {
 public:
  // Mirrors `source` onto `mountPoint` (created when missing).
  BindfsMount(const std::filesystem::path& source, const std::filesystem::path& mountPoint);
  ~BindfsMount();
  BindfsMount(const BindfsMount&) = delete;
  BindfsMount& operator=(const BindfsMount&) = delete;

  bool mounted() const { return mounted_; }
  // Why the mount failed (no /dev/fuse, no bindfs, mounting refused), for a skipped test.
  const std::string& reason() const { return reason_; }

 private:
  std::filesystem::path mountPoint_;
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace zirta::testing
