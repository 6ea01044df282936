// ASCII case for the texts that protocols compare without regard to case (schemes, host names,
// header names, hexadecimal digests); other bytes are left as they are. Header-only, so that the
// desktop module, which links nothing of the library, shares it. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace zirta::platform {

// `text` with A-Z lowered; every other byte unchanged.
inline std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace zirta::platform
