// Feeds arbitrary bytes as a KDE configuration file (plasmanotifyrc) to be read and edited: every
// edit must give back a file in which our key reads as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zirta/platform/kconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  namespace p = zirta::platform;
  if (auto value = p::kconfigValue(text, "DoNotDisturb", "Until"))
    p::kconfigDateTimeSeconds(*value);
  const std::string set = p::withKConfigValue(text, "DoNotDisturb", "Until", "2027,3,1,19,0,0");
  if (p::kconfigValue(set, "DoNotDisturb", "Until") != "2027,3,1,19,0,0") std::abort();
  if (p::kconfigValue(p::withKConfigValue(set, "DoNotDisturb", "Until", std::nullopt),
                      "DoNotDisturb", "Until")) {
    std::abort();
  }
  return 0;
}
