/*
 * Checks that mailReplyScript and messagesReplyScript produce exactly the expected AppleScript
 * text, line for line. Every input that ends up inside an AppleScript string literal carries a
 * double quote or a backslash: the message identifier, the account id, the mailbox name, the
 * Messages handle and the reply itself. This way the escaping is checked in every position it is
 * used. The three Mail cases cover a known account with a mailbox, a known account without one,
 * and an empty location.
 */
#include "zirta/replies/reply_scripts.h"

#include <gtest/gtest.h>

namespace zirta {
namespace {

// A reply holding everything an AppleScript string must survive.
const std::string kReply = "Ciao \"Anna\",\nil file è in C:\\lavoro\\.\nA presto";
// The expected AppleScript literal of kReply. Each double quote and backslash gets a backslash in
// front, while the line breaks stay raw inside the quotes.
const char* const kReplyQuoted = R"("Ciao \"Anna\",
il file è in C:\\lavoro\\.
A presto")";

// The mailbox falls back to "INBOX" when the location names none. With an empty location the whole
// account search is replaced by one empty line, which leaves only the search of the inbox that
// comes with a 120-second limit.
TEST(ReplyScripts, MailScriptsAreLaidOutLineByLine) {
  const struct {
    const char* name;
    MailLocation location;
    std::string script;
  } cases[] = {
      {"account and mailbox",
       {"A1B2-C3\"D", "Archivio \\ 2024"},
       std::string(R"(tell application "Mail"
    set found to {}
    set accs to {}
    try
        set accs to {first account whose id is "A1B2-C3\"D"}
    end try
    if (count of accs) = 0 then set accs to every account
    repeat with a in accs
        try
            with timeout of 30 seconds
                set found to (messages of mailbox "Archivio \\ 2024" of a whose message id is "x\"y\\z@example.com")
            end timeout
        end try
        if (count of found) > 0 then exit repeat
    end repeat
    if (count of found) = 0 then
        with timeout of 120 seconds
            set found to (messages of inbox whose message id is "x\"y\\z@example.com")
        end timeout
    end if
    if (count of found) = 0 then error "Email non trovata in Mail"
    set m to item 1 of found
    set r to reply m opening window false
    set content of r to )") +
           kReplyQuoted + R"( & return & return & (content of r)
    send r
    set read status of m to true
end tell)"},
      {"account without a mailbox looks in INBOX",
       {"acc", std::nullopt},
       std::string(R"(tell application "Mail"
    set found to {}
    set accs to {}
    try
        set accs to {first account whose id is "acc"}
    end try
    if (count of accs) = 0 then set accs to every account
    repeat with a in accs
        try
            with timeout of 30 seconds
                set found to (messages of mailbox "INBOX" of a whose message id is "x\"y\\z@example.com")
            end timeout
        end try
        if (count of found) > 0 then exit repeat
    end repeat
    if (count of found) = 0 then
        with timeout of 120 seconds
            set found to (messages of inbox whose message id is "x\"y\\z@example.com")
        end timeout
    end if
    if (count of found) = 0 then error "Email non trovata in Mail"
    set m to item 1 of found
    set r to reply m opening window false
    set content of r to )") +
           kReplyQuoted + R"( & return & return & (content of r)
    send r
    set read status of m to true
end tell)"},
      {"unknown account leaves one empty line", {}, std::string(R"(tell application "Mail"
    set found to {}

    if (count of found) = 0 then
        with timeout of 120 seconds
            set found to (messages of inbox whose message id is "x\"y\\z@example.com")
        end timeout
    end if
    if (count of found) = 0 then error "Email non trovata in Mail"
    set m to item 1 of found
    set r to reply m opening window false
    set content of r to )") + kReplyQuoted + R"( & return & return & (content of r)
    send r
    set read status of m to true
end tell)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mailReplyScript("x\"y\\z@example.com", c.location, kReply), c.script);
  }
}

// The handle is escaped like any other string. The script picks the first account whose service
// type is iMessage and sends to the participant with that handle.
TEST(ReplyScripts, MessagesScriptSendsToTheParticipantWithTheIMessageAccount) {
  EXPECT_EQ(messagesReplyScript("+39333\"1234567", kReply),
            std::string(R"(tell application "Messages"
    set svc to 1st account whose service type = iMessage
    send )") + kReplyQuoted +
                R"( to participant "+39333\"1234567" of svc
end tell)");
}

}  // namespace
}  // namespace zirta
