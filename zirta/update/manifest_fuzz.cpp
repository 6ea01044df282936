// Feeds arbitrary bytes to the signature manifest reader; every manifest it accepts must obey the
// rules a bundle's files are checked against, and read back the same once written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zirta/update/code_signature.h"

namespace {

bool allowedPath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.starts_with("Contents/_CodeSignature/")) {
    return false;
  }
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of(std::string_view("\n\0", 2)) != std::string_view::npos) {
      return false;
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto entries = zirta::parseManifest(text);
  if (!entries) return 0;
  for (size_t i = 0; i < entries->size(); ++i) {
    const auto& entry = (*entries)[i];
    if (entry.digest.size() != 64 || !allowedPath(entry.path)) std::abort();
    if (i > 0 && !((*entries)[i - 1].path < entry.path)) std::abort();
  }
  if (zirta::manifestText(*entries) != text) std::abort();
  return 0;
}
