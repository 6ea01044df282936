// The AppleScript texts that make Mail and Messages send a reply. Every value enters a script
// only through appleScriptQuoted; the rest of each script is fixed. Pure; thread-safe.
#pragma once

#include <string>

#include "zirta/replies/mail_location.h"

namespace zirta {

// Replies from Mail to the message with Message-ID `<messageID>`, putting `text` above the quoted
// message, sends it and marks the message read. With a known account it first looks in that
// account's mailbox (INBOX when the mailbox is unknown), then in every inbox; the script fails
// with "Email non trovata in Mail" when Mail does not have the message.
std::string mailReplyScript(const std::string& messageID, const MailLocation& location,
                            const std::string& text);

// Sends `text` with Messages' iMessage account to `participant`.
std::string messagesReplyScript(const std::string& participant, const std::string& text);

}  // namespace zirta
