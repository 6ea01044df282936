// The bytes of a data URL, as the scene hands over its pictures ("data:image/png;base64,...").
// Pure; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zirta {

// The bytes that the Base64 after the first comma of `text` encodes. Nothing unless `text` begins
// with "data:", the part before the comma ends with ";base64", and everything after it decodes
// (padded, no white space): a picture cut by a bad character is no picture.
std::optional<std::string> dataURLBytes(std::string_view text);

}  // namespace zirta
