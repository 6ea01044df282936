// Reader of the typed-stream archive format (the byte stream NSArchiver writes), limited to what
// is needed to recover the text of an archived attributed string. Pure function of its input;
// thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zirta {

// The plain text of a typed-stream archive whose root object is an NSAttributedString or
// NSMutableAttributedString. Nothing for any other root object and for bytes that are not such
// an archive. When the archive is damaged after the text (the attribute runs), the text is still
// returned. The text is UTF-8 as stored; invalid sequences pass through unchanged.
std::optional<std::string> decodeTypedStream(std::string_view bytes);

}  // namespace zirta
