// Files whose content is not on this machine. Linux files carry no "dataless" flag; what stands
// in for it is a FUSE file system, where the Linux cloud clients (GVfs's Google Drive, rclone,
// onedriver) fetch content when it is read. Callers skip such entries unread. Thread-safe.
#pragma once

#include <filesystem>

namespace zirta::platform {

// True when `path` (followed when it is a symbolic link) lies on a FUSE file system. Asking
// reads only the file system's type, never the entry's content. False when the path is missing.
bool isDataless(const std::filesystem::path& path);

}  // namespace zirta::platform
