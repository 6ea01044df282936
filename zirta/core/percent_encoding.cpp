/*
 * Percent-encodes text byte by byte: a caller-supplied predicate decides which bytes pass
 * unchanged, and every other byte becomes '%' and two upper-case hex digits.
 */
#include "zirta/core/percent_encoding.h"

namespace zirta {

std::string percentEncoded(std::string_view text, bool (*keep)(unsigned char)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (keep(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High half first, then low: a space (32) becomes "%20".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string percentEncodedLettersAndDigits(std::string_view text) {
  return percentEncoded(text, [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

}  // namespace zirta
