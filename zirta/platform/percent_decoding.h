// Undoing percent escapes ("%41" is "A") through the desktop module's GLib. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zirta::platform {

// The bytes `text` stands for with its percent escapes undone ("%00" gives a NUL byte); other
// bytes, "+" included, stay as they are. Nothing when an escape is malformed ("%", "%4", "%zz")
// or, for a text holding an escape, when the desktop module is missing.
std::optional<std::string> percentDecoded(std::string_view text);

}  // namespace zirta::platform
