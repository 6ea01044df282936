// Feeds arbitrary JSON to the settings the scene sends back. Whatever was accepted must survive a
// round trip through the form sent to the scene unchanged.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "zirta/app/settings_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const nlohmann::json object = nlohmann::json::parse(bytes, nullptr, false);
  if (object.is_discarded()) return 0;
  zirta::Settings settings;
  zirta::applySettingsJSON(settings, object);
  zirta::Settings again = settings;
  zirta::applySettingsJSON(again, zirta::settingsJSON(settings, {}));
  if (!(again == settings)) __builtin_trap();
  return 0;
}
