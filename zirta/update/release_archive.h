// The release image: one gzip member holding a POSIX ustar archive with the application bundle
// "Orlea Zirta.app" at its top. Before tar unpacks an image, this reader (zlib) admits only what
// unpacks to that bundle and nothing else: regular files and folders under "Orlea Zirta.app/",
// named without "..", "." or empty parts, each once, with valid header checksums, all their data
// inside the stream, at most 1 GiB in all, and nothing but zero blocks after the archive's end.
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zirta {

inline constexpr uint64_t kMaxUnpackedBytes = uint64_t{1} << 30;

struct ArchiveEntry {
  std::string path;  // "Orlea Zirta.app/Contents/Info.plist", no trailing "/"
  bool folder = false;
  uint64_t size = 0;  // 0 for a folder
};

// The entries of a release image, in archive order; nothing, with the reason in `problem`, when
// the image is not exactly what the comment above admits.
std::optional<std::vector<ArchiveEntry>> releaseArchiveEntries(std::string_view image,
                                                               std::string* problem = nullptr);

// Unpacks the image file `image` into the folder `mount` (which must exist) with /usr/bin/tar,
// after checking its bytes `bytes` (the file's content) as above. True when tar unpacked it.
bool attachReleaseImage(std::string_view bytes, const std::filesystem::path& image,
                        const std::filesystem::path& mount);

}  // namespace zirta
