/*
 * Tries the keyed-archive reader first, falling back to the typed-stream reader when it yields
 * nothing.
 */
#include "zirta/sources/attributed_body.h"

namespace zirta {

std::optional<std::string> decodeAttributed(std::string_view bytes) {
  if (std::optional<std::string> text = decodeKeyedArchive(bytes)) return text;
  return decodeTypedStream(bytes);
}

}  // namespace zirta
