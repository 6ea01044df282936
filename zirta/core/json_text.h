// JSON text forms used for every file and report: compact for files, indented with sorted keys
// for reports. Invalid UTF-8 inside strings is replaced, never thrown.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zirta {

using nlohmann::json;

std::string compactJSON(const json& value);
std::string indentedJSON(const json& value);

// Parses text; nothing when it is not JSON.
std::optional<json> parseJSON(std::string_view text);

}  // namespace zirta
