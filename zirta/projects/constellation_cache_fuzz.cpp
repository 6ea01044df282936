// Fuzzes the reader of the constellations cache file, then uses what it accepts as the scene does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/core/json_text.h"
#include "zirta/projects/constellations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto list = zirta::constellationsFromCache(text, 1'800'000'000)) {
    nlohmann::json copy = *list;
    for (auto& entry : copy) entry["nascosta"] = entry.value("nome", nlohmann::json()).is_string();
    (void)zirta::compactJSON(copy);
  }
  return 0;
}
