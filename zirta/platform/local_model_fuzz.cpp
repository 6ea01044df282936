// Feeds arbitrary text as the local model's address (a preference anyone may edit) to the check
// that only loopback addresses are ever called.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/platform/local_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zirta::platform::isLoopbackAddress(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
