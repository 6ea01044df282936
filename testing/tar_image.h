// Release images for tests: ustar archives made entry by entry (also the malformed ones GNU tar
// would never write), gzip members, and images of real bundle folders packed by tar itself.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zirta::testing {

// The magic and version of a POSIX ustar header.
inline const std::string kUstarMagic("ustar\00000", 8);

struct TarEntry {
  std::string name;
  char type = '0';                  // '0' file, '5' folder, '1' hard link, '2' symbolic link, ...
  std::string data;                 // a file's content
  std::string link;                 // a link's target
  std::string magic = kUstarMagic;  // GNU tar's own is "ustar  \0"
  std::string prefix;               // the ustar name prefix
  long long size = -1;              // the size written in the header; -1: data.size()
};

// One 512-byte ustar header for `entry`, with a valid checksum.
std::string tarHeader(const TarEntry& entry);
// The archive: each entry's header and data padded to 512 bytes, then two zero blocks.
std::string tarArchive(const std::vector<TarEntry>& entries);
// `bytes` as one gzip member.
std::string gzipped(const std::string& bytes);
// A ustar archive of `folder` (which becomes the archive's top entry) made by tar, gzipped.
std::string packFolder(const std::filesystem::path& folder);

}  // namespace zirta::testing
