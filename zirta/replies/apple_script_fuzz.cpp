// Feeds arbitrary text as osascript's standard error, from which the user-facing error is cut.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/replies/apple_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zirta::appleScriptError(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
