// Feeds arbitrary bytes to the keybag reader of encrypted iPhone backups. What it accepts must
// ask no more work than iOS does, and unlocking it with any key must neither crash nor give
// keys of the wrong size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "zirta/sources/keybag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto parsed = zirta::parseKeybag(bytes);
  const auto* keybag = std::get_if<zirta::Keybag>(&parsed);
  if (keybag == nullptr) return 0;
  if (keybag->iterations > zirta::kMaxKeybagIterations ||
      keybag->slowIterations > zirta::kMaxKeybagSlowIterations || keybag->classes.empty()) {
    std::abort();
  }
  // No password derivation here: its cost is bounded above, not small.
  const std::string key(32, '\x5a');
  if (auto keys = zirta::unlockKeybag(*keybag, key)) {
    for (const auto& [id, k] : *keys) {
      if (k.size() != 32) std::abort();
    }
    zirta::unwrapForClass(*keys, bytes.substr(0, 44));
  }
  return 0;
}
