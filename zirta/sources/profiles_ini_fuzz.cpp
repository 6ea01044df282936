// Feeds arbitrary bytes to the readers of Thunderbird's profiles.ini and prefs.js.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/sources/thunderbird_profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t listed = 0;
  zirta::profilesFromIni(bytes, "/r", zirta::kMaxThunderbirdProfiles, listed);
  zirta::prefsFromText(bytes);
  return 0;
}
