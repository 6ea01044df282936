// Reading JSON that comes from files and peers, with one limit for all: nlohmann parses any depth
// without recursion, but copying, dumping or comparing the value recurses once per level, so a
// document nested a hundred thousand levels deep would overflow the stack long after it was read.
// Such documents are refused as not JSON. Thread-safe.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace zirta::platform {

inline constexpr size_t kMaxJSONDepth = 512;
// The longest JSON text read from outside: larger values could not be copied or printed without
// exhausting memory.
inline constexpr size_t kMaxJSONBytes = size_t{16} << 20;

// True when no array or object in `text` lies deeper than `limit` levels (strings are skipped,
// escapes included). Linear in the text, no recursion; meaningful for valid JSON, harmless for
// anything else.
bool jsonNestingWithin(std::string_view text, size_t limit = kMaxJSONDepth);

// The value `text` holds, or nothing when it is not JSON, nests deeper than kMaxJSONDepth or is
// longer than kMaxJSONBytes. Every JSON from outside is read through here.
std::optional<nlohmann::json> parseBoundedJSON(std::string_view text);

}  // namespace zirta::platform
