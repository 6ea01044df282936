// Feeds arbitrary bytes to the reader of HTTP answers: every body comes from an outside server.
// A decoded value is also copied, compared and printed, which deep nesting would overflow.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/stars/http_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto value = zirta::decodeJSONBody(text)) {
    nlohmann::json copy = *value;
    if (!(copy == *value)) __builtin_trap();
    (void)copy.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return 0;
}
