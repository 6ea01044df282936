// Feeds arbitrary text as the local model server's answer to the reading it was asked for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zirta/agent/reading_engines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zirta::readingFromModelAnswer(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
