// Feeds arbitrary bytes to the keyed-archive reader: damaged property lists and archives whose
// UIDs point anywhere must never crash it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/sources/keyed_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zirta::decodeKeyedArchive(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
