/*
 * The bracket depth is counted in one pass, and the byte size is checked, before nlohmann sees the
 * text. Too large or too deep text is refused without parsing. Parse errors come back as a
 * discarded value rather than an exception.
 */
#include "zirta/platform/json_limits.h"

namespace zirta::platform {

bool jsonNestingWithin(std::string_view text, size_t limit) {
  size_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;  // the escaped character cannot end the string
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        // With limit 2, "[[[" fails at the third bracket; brackets inside strings were skipped
        // above.
        if (++depth > limit) return false;
        break;
      case ']':
      case '}':
        // A stray closer is ignored so the count never wraps below zero.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

std::optional<nlohmann::json> parseBoundedJSON(std::string_view text) {
  if (text.size() > kMaxJSONBytes || !jsonNestingWithin(text)) return std::nullopt;
  try {
    // With exceptions off, invalid text gives a discarded value instead of throwing.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
  } catch (const std::exception&) {
    return std::nullopt;  // out of memory: not readable either
  }
}

}  // namespace zirta::platform
