// The addresses through which a conversation is reached in its own application, and the
// percent-encodings they need: WhatsApp's "whatsapp://send?..." chat address, Messages'
// "imessage://" address, the phone-number rule shared by Messages and calls, and the message
// identifier inside Mail's "message://" links. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "zirta/core/percent_encoding.h"

namespace zirta {

inline constexpr const char* kWhatsAppAddress = "whatsapp://";

// Signal Desktop's chat with a number: "sgnl://signal.me/#p/+{digits}" when `handle` is an E.164
// number ("+" and 7 to 15 digits, spaces and dashes allowed); Signal itself ("sgnl://")
// otherwise. Signal takes no text through an address.
std::string signalChatAddress(std::string_view handle);

// Whether a debt of the channel "Gruppo" is one of Signal's groups (by its link).
bool isSignalGroup(std::string_view channel, std::string_view link);

// `text` percent-encoded for use as the host of an address: only ASCII letters, digits and
// "!$&'()*+,-.:;=[]_~" stay as they are.
std::string percentEncodedHost(std::string_view text);

// `text` with its "%XX" escapes decoded (through the desktop module); empty when an escape is
// malformed, the result is not valid UTF-8, or an escape is there and the module is missing.
std::string percentDecoded(std::string_view text);

// The ASCII digits of `handle`, in order.
std::string digitsOf(std::string_view handle);

// A handle of exactly nine characters without "@" is a national number missing its country
// code: it gets "+39". Any other handle is returned unchanged.
std::string withCountryCode(std::string_view handle);

// "whatsapp://send?phone={digits of handle}", followed by "&text={text percent-encoded}" when
// that is not empty.
std::string whatsAppChatAddress(std::string_view handle, std::string_view text);

// "imessage://" followed by the handle percent-encoded as a host.
std::string iMessageAddress(std::string_view handle);

// The message identifier of a Mail link: every "message://" removed, the rest percent-decoded,
// "<" and ">" trimmed from both ends. Empty when nothing is left or the link cannot be decoded.
std::string mailMessageIdentifier(std::string_view link);

}  // namespace zirta
