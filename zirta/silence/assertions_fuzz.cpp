// Feeds arbitrary bytes as the Do Not Disturb state file (Assertions.json).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/silence/silence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zirta::focusFromAssertions(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
