/*
 * Decides where a conversation opens and opens it. conversationTarget maps a channel, handle, link
 * and draft to an address or an application identifier. openConversation puts the draft on the
 * clipboard, starts Thunderbird or Evolution directly for their mail links, and otherwise hands
 * the target to the desktop. Chat addresses that are not valid URIs are dropped, so callers get
 * either an openable target or nothing.
 */
#include "zirta/replies/open_conversation.h"

#include "zirta/core/debt.h"
#include "zirta/platform/clipboard.h"
#include "zirta/platform/open_uri.h"
#include "zirta/platform/process.h"
#include "zirta/platform/uri.h"
#include "zirta/replies/addresses.h"
#include "zirta/replies/mail_composers.h"

namespace zirta {

namespace {

std::optional<ConversationTarget> addressTarget(std::string address) {
  if (!platform::validURI(address)) return std::nullopt;
  return ConversationTarget{.address = std::move(address)};
}

}  // namespace

std::optional<ConversationTarget> conversationTarget(const std::string& channel,
                                                     const std::string& handle,
                                                     const std::string& link,
                                                     const std::string& draft) {
  if (channel == kChannelWhatsApp) return addressTarget(whatsAppChatAddress(handle, draft));
  if (channel == kChannelCalls) return addressTarget(iMessageAddress(withCountryCode(handle)));
  if (channel == kChannelSignal) return addressTarget(signalChatAddress(handle));
  if (isSignalGroup(channel, link)) return addressTarget(kSignalAddress);
  if (channel == kChannelGroup) return addressTarget(kWhatsAppAddress);
  if (channel == kChannelMessages) return addressTarget(iMessageAddress(handle));
  if (channel == kChannelMail) {
    // A link that is not a valid URI, such as "non un indirizzo", falls back to opening Mail
    // itself.
    if (!link.empty() && platform::validURI(link)) return ConversationTarget{.address = link};
    return ConversationTarget{.application = kMailApplication};
  }
  return std::nullopt;
}

void openConversation(const std::string& channel, const std::string& handle,
                      const std::string& link, const std::string& draft) {
  // The clipboard is filled before anything opens, and only for a non-empty draft.
  if (!draft.empty()) platform::putOnClipboard(draft);
  // Thunderbird and Evolution open their mail from their own command line, not from an address
  // the desktop knows.
  if (MailApplication app = mailApplicationOf(link);
      channel == kChannelMail && app != MailApplication::kNone) {
    // When the program is not on PATH nothing opens, and the function still returns instead of
    // falling through to the desktop target.
    if (std::optional<std::string> program = platform::findOnPath(mailProgram(app))) {
      platform::startDetached(*program, mailOpenArguments(link));
    }
    return;
  }
  std::optional<ConversationTarget> target = conversationTarget(channel, handle, link, draft);
  if (!target) return;
  // An empty address marks a target that is an application.
  if (!target->address.empty()) {
    platform::openURI(target->address);
  } else {
    platform::openApplication(target->application);
  }
}

}  // namespace zirta
