#include "zirta/platform/dataless.h"

#include <sys/vfs.h>

namespace zirta::platform {

namespace {

// The magic number statfs reports for every FUSE file system.
constexpr unsigned long kFuseMagic = 0x65735546;

}  // namespace

bool isDataless(const std::filesystem::path& path) {
  struct statfs fs;
  if (statfs(path.c_str(), &fs) != 0) return false;
  return static_cast<unsigned long>(fs.f_type) == kFuseMagic;
}

}  // namespace zirta::platform
