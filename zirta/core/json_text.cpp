/*
 * Thin wrappers over nlohmann::json. Both dumps use the replace error handler, so invalid UTF-8
 * never throws; parsing is delegated to platform::parseBoundedJSON; textOf reads one string field
 * without exceptions.
 */
#include "zirta/core/json_text.h"

#include "zirta/platform/json_limits.h"

namespace zirta {

std::string compactJSON(const json& value) {
  // An indent of -1 gives the single-line form with no added whitespace.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string indentedJSON(const json& value) {
  // nlohmann's object type is a std::map, so keys come out sorted.
  return value.dump(2, ' ', false, json::error_handler_t::replace);
}

std::optional<json> parseJSON(std::string_view text) { return platform::parseBoundedJSON(text); }

std::optional<std::string> textOf(const json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace zirta
