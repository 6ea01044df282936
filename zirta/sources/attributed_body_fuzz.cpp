// Feeds arbitrary bytes to the archived-body decoder as the Messages reader calls it: the
// property-list limits, the keyed-archive reader behind them and the typed-stream reader. Deep or
// widely shared lists must be refused in bounded time and memory, never crash the parser.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/sources/attributed_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zirta::decodeAttributed(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
