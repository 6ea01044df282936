// Percent-encoding of text for addresses (message:// links, URL schemes). Pure functions;
// thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace zirta {

// Every byte of `text` as "%XX" (upper-case hex) except the bytes `keep` accepts.
std::string percentEncoded(std::string_view text, bool (*keep)(unsigned char));

// Every byte of `text` percent-encoded except ASCII letters and digits: stricter than URL
// escaping, which keeps "-._~".
std::string percentEncodedLettersAndDigits(std::string_view text);

}  // namespace zirta
