// The plain text of an archived attributed string, as Messages stores message bodies (the
// attributedBody column): a keyed archive on some systems, a typed stream on most. Pure functions
// of their input; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zirta/sources/keyed_archive.h"
#include "zirta/sources/typed_stream.h"

namespace zirta {

// The text of the attributed string archived in `bytes`, tried as a keyed archive and then as a
// typed stream. Nothing when neither holds an attributed string at its root. Attributes (fonts,
// links, mentions, attachments) are dropped; attachments stay as their U+FFFC placeholder.
std::optional<std::string> decodeAttributed(std::string_view bytes);

}  // namespace zirta
