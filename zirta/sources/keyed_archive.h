// Reader of keyed archives (the property lists NSKeyedArchiver writes, binary or XML), limited to
// what is needed to recover the text of an archived attributed string. Pure function of its
// input; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zirta {

// The plain text of a keyed archive whose root object's class is NSAttributedString or
// NSMutableAttributedString. Nothing for any other root object and for bytes that are not such
// an archive.
std::optional<std::string> decodeKeyedArchive(std::string_view bytes);

}  // namespace zirta
