// Feeds arbitrary bytes, read as JSON, to the readers of what the stars cycle keeps in the
// preference store: a cached project check and the remembered alerts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/core/json_text.h"
#include "zirta/stars/stars_cycle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<zirta::json> value = zirta::parseJSON(text);
  if (!value) return 0;
  for (const char* id : {"github", "vercel"}) {
    if (auto beacon = zirta::freshProjectCheck(*value, id, 1.8e9)) beacon->json().dump();
  }
  zirta::rememberedAlerts(*value);
  return 0;
}
