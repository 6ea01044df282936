/*
 * Sets up a bindfs mirror for one test and removes it afterwards. The constructor checks for
 * /dev/fuse and the bindfs binary, creates the mount point and runs bindfs. It sets mounted_ only
 * when bindfs exits 0 and statfs then reports the mount point on FUSE; otherwise reason_ says
 * which step failed. The destructor unmounts only a mount it made.
 */
#include "testing/bindfs_mount.h"

#include <sys/vfs.h>
#include <unistd.h>

#include "zirta/platform/process.h"

namespace zirta::testing {

namespace {

// Compared with the f_type that statfs reports for the mount point.
constexpr long kFuseMagic = 0x65735546;

bool onFuse(const std::filesystem::path& path) {
  struct statfs fs;
  return statfs(path.c_str(), &fs) == 0 && fs.f_type == kFuseMagic;
}

}  // namespace

BindfsMount::BindfsMount(const std::filesystem::path& source,
                         const std::filesystem::path& mountPoint)
    : mountPoint_(mountPoint) {
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    reason_ = "/dev/fuse is missing or not accessible";
    return;
  }
  if (access("/usr/bin/bindfs", X_OK) != 0) {
    reason_ = "bindfs is not installed (scripts/install-deps installs it)";
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(mountPoint, ec);
  auto run = platform::runProcess("/usr/bin/bindfs", {source.string(), mountPoint.string()}, 20);
  // A zero exit status is not enough: the mount point must also report the FUSE type.
  if (run.status != 0 || !onFuse(mountPoint)) {
    reason_ = "bindfs could not mount here: " + run.err;
    return;
  }
  mounted_ = true;
}

BindfsMount::~BindfsMount() {
  if (!mounted_) return;
  // Tries each unmount tool in order and stops at the first one that exists and succeeds; "-u -z"
  // detaches lazily. When none succeeds, "umount -l" is the last attempt.
  for (const char* tool : {"/usr/bin/fusermount3", "/usr/bin/fusermount", "/bin/fusermount"}) {
    if (access(tool, X_OK) != 0) continue;
    if (platform::runProcess(tool, {"-u", "-z", mountPoint_.string()}, 20).status == 0) return;
  }
  platform::runProcess("/bin/umount", {"-l", mountPoint_.string()}, 20);
}

}  // namespace zirta::testing
