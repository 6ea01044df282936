// Feeds arbitrary bytes to the readers of an iPhone backup's Status.plist and Manifest.plist
// (binary or XML property lists, held to our limits before libplist sees them).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zirta/sources/iphone_backup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto status = zirta::parseStatusList(bytes);
  auto manifest = zirta::parseManifestList(bytes);
  // Both read the same dictionary, or neither does.
  if (status.has_value() != manifest.has_value()) std::abort();
  return 0;
}
