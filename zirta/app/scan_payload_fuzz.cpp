// Feeds arbitrary bytes as zirta.json and as stelle.json to the cache readers, at a fixed clock
// and under the file's own signature or another. Whatever they accept must be an object (a list
// of objects for the stars) and serialise; the payload kept encoded must give the same text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zirta/app/payload_memory.h"
#include "zirta/app/scan_payload.h"
#include "zirta/core/json_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr double kNow = 1797273060;
  auto encoded = zirta::EncodedPayload::from(bytes);
  for (std::string_view signature : {"", "0,0,0,0"}) {
    std::optional<std::string> text;
    if (auto payload = zirta::zirtaCacheFrom(bytes, kNow, signature)) {
      if (!payload->is_object() || !(*payload)["elenco"].is_array()) __builtin_trap();
      text = zirta::compactJSON(*payload);
      if (text->empty()) __builtin_trap();
    }
    std::optional<std::string> kept;
    if (encoded) kept = encoded->at(kNow, [&] { return std::string(signature); });
    if (kept != text) __builtin_trap();
  }
  if (auto stars = zirta::starsCacheFrom(bytes, kNow)) {
    if (!stars->is_array()) __builtin_trap();
    for (const auto& star : *stars) {
      if (!star.is_object()) __builtin_trap();
    }
    if (zirta::compactJSON(*stars).empty()) __builtin_trap();
  }
  return 0;
}
