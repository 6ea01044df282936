/*
 * Walks the text one code point at a time, dropping white space, mapping curly single and double
 * quotes to ASCII ones, and copying every other code point unchanged.
 */
#include "zirta/replies/loose.h"

#include "zirta/core/unicode.h"

namespace zirta {

std::string loose(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    char32_t c = nextCodePoint(text, i);
    if (isWhiteSpace(c)) continue;
    if (c == U'\u2019' || c == U'\u2018') {
      out += '\'';
    } else if (c == U'\u201C' || c == U'\u201D') {
      out += '"';
    } else {
      // Appends the code point's original bytes, so multi-byte characters, emoji modifiers
      // included, pass through intact.
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

}  // namespace zirta
