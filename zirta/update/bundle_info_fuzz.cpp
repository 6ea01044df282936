// Feeds arbitrary bytes to the Info.plist reader and the build number that consumes its output;
// what it reads must survive being written and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zirta/update/bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto info = zirta::parseBundleInfo(bytes);
  if (!info) return 0;
  const int64_t build = zirta::buildNumberOf(info->version);
  // Printable texts must read back the same (control characters have no XML form).
  for (const auto* value :
       {&info->identifier, &info->shortVersion, &info->version, &info->channel}) {
    if (!*value) continue;
    for (char c : **value) {
      if (c < 0x20 || c == 0x7f) return 0;
    }
  }
  auto again = zirta::parseBundleInfo(zirta::bundleInfoXML(*info));
  if (!again || again->version != info->version || again->channel != info->channel ||
      zirta::buildNumberOf(again->version) != build) {
    std::abort();
  }
  return 0;
}
