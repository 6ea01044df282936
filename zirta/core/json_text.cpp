#include "zirta/core/json_text.h"

#include "zirta/platform/json_limits.h"

namespace zirta {

std::string compactJSON(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string indentedJSON(const json& value) {
  // nlohmann's object type is a std::map, so keys come out sorted.
  return value.dump(2, ' ', false, json::error_handler_t::replace);
}

std::optional<json> parseJSON(std::string_view text) { return platform::parseBoundedJSON(text); }

}  // namespace zirta
