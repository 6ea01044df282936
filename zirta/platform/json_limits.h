// Reading JSON that comes from files and peers: nlohmann parses any depth without recursion,
// but copying, dumping or comparing the value recurses once per level, so a document nested a
// hundred thousand levels deep would overflow the stack long after it was read. Such documents
// are refused as not JSON. Thread-safe.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace zirta::platform {

inline constexpr size_t kMaxJSONDepth = 512;

// True when no array or object in `text` lies deeper than `limit` levels (strings are skipped,
// escapes included). Linear in the text, no recursion; meaningful for valid JSON, harmless for
// anything else.
bool jsonNestingWithin(std::string_view text, size_t limit = kMaxJSONDepth);

// The value `text` holds, or nothing when it is not JSON or nests deeper than kMaxJSONDepth.
std::optional<nlohmann::json> parseBoundedJSON(std::string_view text);

}  // namespace zirta::platform
