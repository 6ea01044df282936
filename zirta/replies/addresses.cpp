/*
 * Builds the addresses that open a conversation in WhatsApp, Messages and Signal from a handle or
 * text, and cuts the message identifier out of a Mail link. The functions share no state. The
 * address builders either keep only the digits with digitsOf or escape bytes through the
 * percentEncoded helpers. mailMessageIdentifier strips the link and decodes it through
 * percentDecoded, which turns every decoding failure into an empty string.
 */
#include "zirta/replies/addresses.h"

#include "zirta/core/debt.h"
#include "zirta/core/percent_encoding.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/percent_decoding.h"

namespace zirta {

namespace {

bool isAsciiLetterOrDigit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string percentEncodedHost(std::string_view text) {
  // Every byte outside ASCII letters, digits and this punctuation becomes %XX, so '@', '/', spaces
  // and each byte of a multi-byte character are escaped.
  static constexpr std::string_view kHostPunctuation = "!$&'()*+,-.:;=[]_~";
  return percentEncoded(text, [](unsigned char c) {
    return isAsciiLetterOrDigit(c) ||
           kHostPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
  });
}

std::string percentDecoded(std::string_view text) {
  std::optional<std::string> decoded = platform::percentDecoded(text);
  // A malformed escape, a missing module and a result that is not valid UTF-8 all give the empty
  // string, the same as an empty input.
  return decoded && isValidUTF8(*decoded) ? *decoded : std::string();
}

std::string digitsOf(std::string_view handle) {
  std::string digits;
  for (char c : handle) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

std::string withCountryCode(std::string_view handle) {
  // graphemeCount counts characters, not bytes, and nothing checks for digits: "3331234è5" and
  // even "+39333123" get the prefix.
  if (handle.find('@') == std::string_view::npos && graphemeCount(handle) == 9) {
    return "+39" + std::string(handle);
  }
  return std::string(handle);
}

std::string whatsAppChatAddress(std::string_view handle, std::string_view text) {
  std::string address = "whatsapp://send?phone=" + digitsOf(handle);
  std::string encoded = percentEncodedLettersAndDigits(text);
  // The text parameter is left out only when the encoding is empty; a handle without digits still
  // gives "phone=".
  if (!encoded.empty()) address += "&text=" + encoded;
  return address;
}

std::string iMessageAddress(std::string_view handle) {
  return "imessage://" + percentEncodedHost(handle);
}

std::string mailMessageIdentifier(std::string_view link) {
  static constexpr std::string_view kScheme = "message://";
  std::string rest;
  for (size_t i = 0; i < link.size();) {
    if (link.substr(i).starts_with(kScheme)) {
      i += kScheme.size();
    } else {
      rest += link[i++];
    }
  }
  std::string decoded = percentDecoded(rest);
  // Only the outer runs of '<' and '>' are trimmed, so "<a<b>" gives "a<b".
  std::string_view id = decoded;
  while (!id.empty() && (id.front() == '<' || id.front() == '>')) id.remove_prefix(1);
  while (!id.empty() && (id.back() == '<' || id.back() == '>')) id.remove_suffix(1);
  return std::string(id);
}

std::string signalChatAddress(std::string_view handle) {
  const std::string digits = digitsOf(handle);
  const bool e164 = handle.starts_with('+') && digits.size() >= 7 && digits.size() <= 15 &&
                    handle.find_first_not_of("+0123456789 -") == std::string_view::npos &&
                    handle.find('+', 1) == std::string_view::npos;
  return e164 ? "sgnl://signal.me/#p/+" + digits : std::string(kSignalAddress);
}

bool isSignalGroup(std::string_view channel, std::string_view link) {
  return channel == kChannelGroup && link == kSignalAddress;
}

}  // namespace zirta
