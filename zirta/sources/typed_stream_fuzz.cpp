// Feeds arbitrary bytes to the typed-stream reader: it must never crash, read out of bounds or
// recurse without limit, whatever the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/sources/typed_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zirta::decodeTypedStream(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
