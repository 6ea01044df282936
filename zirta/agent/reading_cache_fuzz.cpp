// Feeds arbitrary bytes to the readers of model output and of the reading cache file: both come
// from outside (the model's answer, a file any process may have written).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/agent/reading_engines.h"
#include "zirta/core/reading_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  zirta::parseReadings(text);
  zirta::readingFromClaudeAnswer(std::string(text));
  return 0;
}
