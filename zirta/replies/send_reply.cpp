/*
 * Sends a trimmed reply through the application its conversation came from, and reports the
 * outcome as a ReplyAnswer. sendReply picks the route from the channel. Mail links go either to
 * the Thunderbird or Evolution composer or to an AppleScript for Mail. Messages and calls go
 * through an AppleScript. WhatsApp chats get a chat address plus a Return key pressed through the
 * accessibility service. Signal and group chats get the clipboard plus an opened address. Every
 * route ends in failed, which sets only the error, or in handedTo, which sets where and an
 * optional note. json() then turns that answer into what the scene shows.
 */
#include "zirta/replies/send_reply.h"

#include <chrono>
#include <thread>

#include "zirta/core/debt.h"
#include "zirta/core/text_pattern.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/clipboard.h"
#include "zirta/platform/open_uri.h"
#include "zirta/platform/process.h"
#include "zirta/platform/uri.h"
#include "zirta/replies/addresses.h"
#include "zirta/replies/loose.h"
#include "zirta/replies/mail_composers.h"
#include "zirta/replies/mail_location.h"
#include "zirta/replies/reply_scripts.h"
#include "zirta/replies/texts.h"
#include "zirta/replies/whatsapp_field.h"
#include "zirta/sources/evolution.h"
#include "zirta/sources/thunderbird.h"

namespace zirta {

namespace texts = reply_texts;

namespace {

// Key code passed to postKeyPress to press Return in WhatsApp's message field. The tests expect
// exactly {36} to be posted.
constexpr int kReturnKey = 36;
// Only this many leading graphemes of the loosened reply are searched for in the field after
// Return. If they are still found, the reply is treated as unsent.
constexpr size_t kSentCheckLength = 20;

// Leaves where and note empty, so json() emits only "errore".
ReplyAnswer failed(std::string_view error) { return {.error = std::string(error)}; }

ReplyAnswer handedTo(std::string_view where, std::string_view note = {}) {
  return {.where = std::string(where), .note = std::string(note)};
}

// A missing osascript turns into "<where> non c'è su questo computer". Any other failure turns
// into the prefix followed by the script's error text, e.g. "Mail: Email non trovata in Mail".
// Success names only where the reply went.
ReplyAnswer byAppleScript(const std::string& script, const ReplyTools& tools,
                          std::string_view where, std::string_view failurePrefix) {
  AppleScriptResult result = appleScript(script, tools.appleScriptTimeout, tools.osascript);
  // Without osascript the Mac application it drives is not here either.
  if (result.missing) return failed(fill(texts::kApplicationMissing, {where}));
  if (!result.ok) return failed(std::string(failurePrefix) + result.text);
  return handedTo(where);
}

ReplyAnswer replyByMail(const std::string& link, const std::string& text, const ReplyTools& tools) {
  // An empty identifier covers every link the tests reject: an empty link, "<>" with nothing
  // inside, and a broken percent escape. Each of these gives kMailMissing before any script is
  // built.
  std::string id = mailMessageIdentifier(link);
  if (id.empty()) return failed(texts::kMailMissing);
  // mailLocation looks the identifier up in the index under tools.home to choose the account and
  // mailbox the script searches first.
  return byAppleScript(mailReplyScript(id, mailLocation(id, tools.home), text), tools,
                       texts::kWhereMail, texts::kMailFailed);
}

// Thunderbird and Evolution take a reply only into their own composer; the user sends it there.
ReplyAnswer replyInComposer(MailApplication app, const std::string& handle, const std::string& link,
                            const std::string& text, const ReplyTools& tools) {
  const std::string name = mailApplicationName(app);
  // The program must be found on PATH before anything is read or started. Otherwise the error
  // names both the application and the missing command.
  std::optional<std::string> program = platform::findOnPath(mailProgram(app));
  if (!program) {
    return failed(texts::fill(texts::kMailApplicationMissing, {name, mailProgram(app)}));
  }
  std::optional<std::string> subject =
      app == MailApplication::kThunderbird
          ? thunderbirdSubject(tools.home, link.substr(std::string_view("mid:").size()))
          : evolutionSubject(tools.home, link);
  // When the original subject is not found, the composer gets an empty subject rather than no
  // reply at all.
  const std::string reply = subject ? replySubject(*subject) : "";
  std::vector<std::string> args = app == MailApplication::kThunderbird
                                      ? thunderbirdComposeArguments(handle, reply, text)
                                      : evolutionComposeArguments(handle, reply, text);
  // The composer is started detached and not waited on. Only a failure to start it is reported.
  if (!platform::startDetached(*program, args)) {
    return failed(texts::fill(texts::kMailApplicationFailed, {name}));
  }
  // Counted as handed over to the mail application, with a note that the user still has to press
  // send there.
  return handedTo(name, texts::fill(texts::kDraftOpened, {name}));
}

ReplyAnswer replyByWhatsApp(const std::string& handle, const std::string& text,
                            const ReplyTools& tools) {
  std::string address = whatsAppChatAddress(handle, text);
  // A handle without digits, such as a bare name, cannot form a chat address. The same error
  // covers an address the URI check rejects.
  if (digitsOf(handle).empty() || !platform::validURI(address)) {
    return failed(texts::kWhatsAppNumberMissing);
  }
  // WhatsApp opens the chat with the text in its message field; pressing Return there is all
  // that is left, and only the accessibility service can do it.
  platform::openURI(address);
  platform::Accessibility& ax = *tools.accessibility;
  // Passing true lets the service ask the user for permission. The test shows exactly one prompt
  // per send. Without permission the text is left in the chat at once and the user is told to
  // press Return or grant the permission.
  if (!ax.trusted(true)) return handedTo(texts::kWhereWhatsApp, texts::kPressReturnOrAllow);

  std::optional<WhatsAppField> field = waitForWhatsAppField(text, tools.fieldTimeout, ax);
  // The field never showed the reply within fieldTimeout, so no key is pressed and the user is
  // asked to press Return.
  if (!field) return handedTo(texts::kWhereWhatsApp, texts::kPressReturn);
  ax.postKeyPress(field->pid, kReturnKey);
  // Gives WhatsApp time to send and clear the field before it is read back.
  std::this_thread::sleep_for(std::chrono::duration<double>(tools.sendWait));
  std::optional<std::string> value = axValue(field->element, ax);
  // A field that can no longer be read after Return counts as sent, with no note, as the tests
  // expect.
  if (!value) return handedTo(texts::kWhereWhatsApp);
  // The text still in the field means Return did not send it; never report a false success.
  if (loose(*value).find(firstGraphemes(loose(text), kSentCheckLength)) != std::string::npos) {
    return handedTo(texts::kWhereWhatsApp, texts::kPressReturn);
  }
  return handedTo(texts::kWhereWhatsApp);
}

ReplyAnswer replyInGroup(const std::string& text) {
  // WhatsApp's addresses cannot name a group: the user picks the chat and pastes.
  platform::putOnClipboard(text);
  // Opens WhatsApp without a chat, because the user has to choose the group.
  platform::openURI(kWhatsAppAddress);
  return handedTo(texts::kWhereWhatsApp, texts::kPasteInGroup);
}

// Signal Desktop takes no text from outside: the draft goes to the clipboard, the chat opens,
// and the answer says so, without claiming anything was sent.
ReplyAnswer replyBySignal(const std::string& address, const std::string& text) {
  platform::putOnClipboard(text);
  platform::openURI(address);
  // where stays empty, so the answer reads "dove": "" and never names Signal as the place the
  // reply went.
  return handedTo("", texts::kPasteInSignal);
}

}  // namespace

nlohmann::json ReplyAnswer::json() const {
  // An error wins over everything else. A failed answer never carries "ok".
  if (error) return {{"errore", *error}};
  nlohmann::json answer = {{"ok", true}, {"dove", where}};
  if (!note.empty()) answer["nota"] = note;
  return answer;
}

ReplyAnswer sendReply(const std::string& channel, const std::string& handle,
                      const std::string& link, const std::string& text, const ReplyTools& tools) {
  // Trimming happens once here, so every route gets the same text. Input made only of spaces, tabs
  // and line breaks becomes empty and is refused.
  const std::string reply(trimWhiteSpace(text));
  if (reply.empty()) return failed(texts::kEmptyReply);
  if (channel == kChannelMail) {
    // A link that belongs to Thunderbird or Evolution goes to that composer. Only links of no such
    // application reach the AppleScript for Mail.
    if (MailApplication app = mailApplicationOf(link); app != MailApplication::kNone) {
      return replyInComposer(app, handle, link, reply, tools);
    }
    return replyByMail(link, reply, tools);
  }
  if (channel == kChannelMessages || channel == kChannelCalls) {
    // withCountryCode shapes the participant. In the tests "333123456" becomes "+39333123456",
    // while "3331234567" and an email address pass through unchanged.
    return byAppleScript(messagesReplyScript(withCountryCode(handle), reply), tools,
                         texts::kWhereMessages, texts::kMessagesFailed);
  }
  if (channel == kChannelWhatsApp) return replyByWhatsApp(handle, reply, tools);
  if (channel == kChannelSignal) return replyBySignal(signalChatAddress(handle), reply);
  // Checked before the plain group channel, so a group whose link is Signal's goes to the
  // clipboard with Signal's note instead of to WhatsApp.
  if (isSignalGroup(channel, link)) return replyBySignal(kSignalAddress, reply);
  if (channel == kChannelGroup) return replyInGroup(reply);
  // The channel is appended as given. An empty channel leaves just the prefix.
  return failed(std::string(texts::kCannotReplyOn) + channel);
}

}  // namespace zirta
