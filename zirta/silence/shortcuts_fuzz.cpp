// Feeds arbitrary text as the output of `shortcuts list`.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/silence/shortcuts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zirta::listsBothShortcuts(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
