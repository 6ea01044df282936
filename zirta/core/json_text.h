// JSON text forms used for every file and report: compact for files, indented with sorted keys
// for reports. Invalid UTF-8 inside strings is replaced, never thrown.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zirta {

using nlohmann::json;

std::string compactJSON(const json& value);
std::string indentedJSON(const json& value);

// Parses text; nothing when it is not JSON or nests deeper than 512 levels.
std::optional<json> parseJSON(std::string_view text);

// The string at `key` of `object`; nothing when `object` is not an object or the key is missing
// or holds another type. Outside answers are read through it: any field may be anything.
std::optional<std::string> textOf(const json& object, std::string_view key);

}  // namespace zirta
