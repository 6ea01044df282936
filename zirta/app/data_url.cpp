#include "zirta/app/data_url.h"

#include <sodium.h>
#include <strings.h>

namespace zirta {

std::optional<std::string> dataURLBytes(std::string_view text) {
  constexpr std::string_view kScheme = "data:";
  constexpr std::string_view kBase64 = ";base64";
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos || comma < kScheme.size() + kBase64.size() ||
      strncasecmp(text.data(), kScheme.data(), kScheme.size()) != 0 ||
      strncasecmp(text.data() + comma - kBase64.size(), kBase64.data(), kBase64.size()) != 0) {
    return std::nullopt;
  }
  const std::string_view encoded = text.substr(comma + 1);
  // libsodium takes some bytes above 0x7F for letters of the alphabet: only the alphabet's own
  // characters (and the padding) may reach it.
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
  if (encoded.empty() || encoded.find_first_not_of(kAlphabet) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string bytes(encoded.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  const char* end = nullptr;
  // libsodium stops quietly at the first character that is not Base64 and reports success for
  // what came before it: only an end at the end of the text means all of it decoded.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(),
                        encoded.data(), encoded.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != encoded.data() + encoded.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace zirta
