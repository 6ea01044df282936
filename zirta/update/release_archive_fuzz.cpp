// Feeds arbitrary bytes to the release image gate. Every entry of an image it admits must obey
// the rules tar is trusted with: a relative name under the bundle folder with no empty, "." or
// ".." part, each name once, sizes within 1 GiB in all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "zirta/update/release_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view image(reinterpret_cast<const char*>(data), size);
  auto entries = zirta::releaseArchiveEntries(image);
  if (!entries) return 0;
  std::set<std::string> seen;
  uint64_t total = 0;
  for (const zirta::ArchiveEntry& entry : *entries) {
    const std::string& path = entry.path;
    if (path != "Orlea Zirta.app" && !path.starts_with("Orlea Zirta.app/")) std::abort();
    size_t start = 0;
    for (;;) {
      const size_t slash = path.find('/', start);
      const std::string_view part = std::string_view(path).substr(start, slash - start);
      if (part.empty() || part == "." || part == ".." ||
          part.find('\0') != std::string_view::npos) {
        std::abort();
      }
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    if (!seen.insert(path).second) std::abort();
    if (entry.folder && entry.size != 0) std::abort();
    total += entry.size;
  }
  if (total > zirta::kMaxUnpackedBytes) std::abort();
  return 0;
}
