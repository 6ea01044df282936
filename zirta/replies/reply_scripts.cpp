/*
 * Assembles AppleScript source as a list of lines joined with newlines. With a known account, the
 * Mail script first searches that account's mailbox, then searches every inbox. If both miss, it
 * raises a fixed error; otherwise it replies with the text above the quoted content, sends, and
 * marks the original read. The Messages script sends through the first iMessage account.
 */
#include "zirta/replies/reply_scripts.h"

#include <vector>

#include "zirta/core/text_forms.h"
#include "zirta/replies/apple_script.h"
#include "zirta/replies/texts.h"

namespace zirta {

namespace texts = reply_texts;

namespace {

std::string joinedLines(const std::vector<std::string>& lines) { return join(lines, "\n"); }

}  // namespace

std::string mailReplyScript(const std::string& messageID, const MailLocation& location,
                            const std::string& text) {
  // Quoted once here and used in both searches.
  const std::string id = appleScriptQuoted(messageID);
  std::vector<std::string> lines = {
      "tell application \"Mail\"",
      "    set found to {}",
  };
  if (location.account) {
    const std::string account = appleScriptQuoted(*location.account);
    // With an account but no known mailbox, the account's INBOX is searched.
    const std::string mailbox = appleScriptQuoted(location.mailbox.value_or("INBOX"));
    // If no account has that id, or the lookup raises, every account is tried in turn, each search
    // capped at 30 seconds with its errors swallowed, stopping at the first account that has the
    // message.
    const std::vector<std::string> accountSearch = {
        "    set accs to {}",
        "    try",
        "        set accs to {first account whose id is " + account + "}",
        "    end try",
        "    if (count of accs) = 0 then set accs to every account",
        "    repeat with a in accs",
        "        try",
        "            with timeout of 30 seconds",
        "                set found to (messages of mailbox " + mailbox +
            " of a whose message id is " + id + ")",
        "            end timeout",
        "        end try",
        "        if (count of found) > 0 then exit repeat",
        "    end repeat",
    };
    lines.insert(lines.end(), accountSearch.begin(), accountSearch.end());
  } else {
    // Without an account the script goes straight to the inbox search.
    lines.push_back("");
  }
  // The inbox search runs only when nothing was found yet, with a longer 120-second timeout; a
  // miss there raises kMailNotInMail as the script's error. The reply opens no window, and its
  // content becomes the text, two returns, then the reply's own quoted content.
  const std::vector<std::string> inboxSearchAndReply = {
      "    if (count of found) = 0 then",
      "        with timeout of 120 seconds",
      "            set found to (messages of inbox whose message id is " + id + ")",
      "        end timeout",
      "    end if",
      "    if (count of found) = 0 then error " + appleScriptQuoted(texts::kMailNotInMail),
      "    set m to item 1 of found",
      "    set r to reply m opening window false",
      "    set content of r to " + appleScriptQuoted(text) + " & return & return & (content of r)",
      "    send r",
      "    set read status of m to true",
      "end tell",
  };
  lines.insert(lines.end(), inboxSearchAndReply.begin(), inboxSearchAndReply.end());
  return joinedLines(lines);
}

std::string messagesReplyScript(const std::string& participant, const std::string& text) {
  // Uses the first account whose service type is iMessage; the participant is addressed exactly as
  // given.
  return joinedLines({
      "tell application \"Messages\"",
      "    set svc to 1st account whose service type = iMessage",
      "    send " + appleScriptQuoted(text) + " to participant " + appleScriptQuoted(participant) +
          " of svc",
      "end tell",
  });
}

}  // namespace zirta
