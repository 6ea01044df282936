// Taking the user to a conversation in its own application, with the draft reply on the
// clipboard and, for WhatsApp, already typed in the chat. Hands addresses to the desktop and
// returns at once; thread-safe.
#pragma once

#include <optional>
#include <string>

namespace zirta {

inline constexpr const char* kMailApplication = "com.apple.mail";

// What opening a conversation opens: an address, or an application by its identifier.
struct ConversationTarget {
  std::string address;
  std::string application;
};

// The target of a conversation by channel: WhatsApp's chat address with the draft, Messages'
// address of the handle ("+39" for a nine-character number on the channel "Chiamate" only),
// WhatsApp itself for a group, Signal's chat address with a number (Signal itself for another
// handle and for Signal's groups), the mail's link (Mail itself when the link is empty or not a
// valid address). Nothing for another channel or an address that is not valid.
std::optional<ConversationTarget> conversationTarget(const std::string& channel,
                                                     const std::string& handle,
                                                     const std::string& link,
                                                     const std::string& draft);

// Puts a non-empty `draft` on the clipboard and opens the conversation's target. Anything that
// cannot be done (no clipboard, no display, no application for the address) is skipped silently.
void openConversation(const std::string& channel, const std::string& handle,
                      const std::string& link, const std::string& draft);

}  // namespace zirta
