// Feeds arbitrary bytes as mako's configuration file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/platform/mako_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zirta::platform::makoDefinesMode(std::string_view(reinterpret_cast<const char*>(data), size),
                                   "do-not-disturb");
  return 0;
}
