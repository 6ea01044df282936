#include "zirta/replies/conversation_here.h"

#include "zirta/core/debt.h"
#include "zirta/core/text_pattern.h"
#include "zirta/platform/command_runner.h"
#include "zirta/platform/open_uri.h"
#include "zirta/replies/mail_composers.h"
#include "zirta/replies/open_conversation.h"
#include "zirta/replies/texts.h"
#include "zirta/sources/stores.h"

namespace zirta {

namespace texts = reply_texts;

namespace {

// The application that answers the conversation, as the user names it: the store whose
// addresses its link has, else the first store of its channel.
std::string applicationOf(const std::string& channel, const std::string& link) {
  const std::string scheme = link.substr(0, link.find(':'));
  for (const MessageStore& store : messageStores()) {
    if (scheme.empty() || link.find(':') == std::string::npos || scheme != store.uriScheme)
      continue;
    for (const StoreFeed& feed : store.feeds) {
      if (feed.channel == channel) return store.application;
    }
  }
  const MessageStore* store = storeOfChannel(channel);
  return store != nullptr ? store->application : channel;
}

bool executable(const std::string& path) { return platform::firstExisting({path}).has_value(); }

}  // namespace

nlohmann::json ConversationHere::json() const {
  return {{"apre", opens}, {"apertura", opening}, {"invia", sends}, {"invio", sending}};
}

ConversationHere conversationHere(const std::string& channel, const std::string& handle,
                                  const std::string& link, const ReplyTools& tools) {
  ConversationHere here;
  const std::string application = applicationOf(channel, link);
  std::optional<ConversationTarget> target = conversationTarget(channel, handle, link, "");
  if (!target) {
    here.opening = std::string(texts::kNothingToOpen);
  } else if (!platform::hasDisplay()) {
    here.opening = std::string(texts::kNoDisplayToOpen);
  } else if (!target->address.empty()) {
    const std::string scheme = target->address.substr(0, target->address.find(':'));
    if (std::optional<std::string> handler = platform::uriSchemeHandler(scheme)) {
      here.opens = true;
      here.opening = fill(texts::kOpenedIn, {handler->empty() ? application : *handler});
    } else {
      here.opening = fill(texts::kNoHandler, {application, scheme, application});
    }
  } else if (platform::applicationInstalled(target->application)) {
    here.opens = true;
    here.opening = fill(texts::kOpenedIn, {application});
  } else {
    here.opening = fill(texts::kNotOnThisComputer, {application, application});
  }

  // The reply paths: Mail and Messages by AppleScript, WhatsApp by typing into the chat its
  // address opens; a group's reply only goes to the clipboard, which always works.
  if (channel == kChannelGroup) {
    here.sends = true;
  } else if (channel == kChannelMail && mailApplicationOf(link) != MailApplication::kNone) {
    // Thunderbird's or Evolution's own composer takes the reply; the user sends it there.
    here.sends = true;
  } else if (channel == kChannelMail || channel == kChannelMessages || channel == kChannelCalls) {
    here.sends = executable(tools.osascript);
  } else if (channel == kChannelWhatsApp) {
    here.sends = platform::hasDisplay() && platform::uriSchemeHandler("whatsapp").has_value();
  }
  if (!here.sends) here.sending = fill(texts::kCannotSendHere, {application, application});
  return here;
}

}  // namespace zirta
