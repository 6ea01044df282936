/*
 * Exercises sendReply end to end, without the real applications. FixtureHome supplies the home
 * with Mail's index. A shell script stands in for osascript and records the script it receives.
 * FakeAccessibility plays WhatsApp's field, and a captured clipboard writer records what each
 * reply copies. toolsFor points osascript at a path that does not exist and shortens every wait,
 * so each test opts in to the pieces it needs.
 */
#include "zirta/replies/send_reply.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "testing/fake_accessibility.h"
#include "testing/fixture_home.h"
#include "zirta/platform/clipboard.h"
#include "zirta/platform/files.h"
#include "zirta/replies/reply_scripts.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;
using testing::FakeAccessibility;
using testing::fakeElement;
using testing::FixtureHome;

// A stand-in for osascript that keeps the script it was given in "script" under the home and
// then runs `body`.
std::string fakeOsascript(const FixtureHome& home, const std::string& body = "") {
  const fs::path tool = home.path() / "osascript";
  // The script is the second argument osascript receives. It is written to "script" before body
  // runs, so it is recorded even when body then fails.
  home.write("osascript", "#!/bin/sh\nprintf '%s' \"$2\" > '" + (home.path() / "script").string() +
                              "'\n" + body + "\n");
  // Without the execute bit, starting the fake would fail like a missing osascript.
  fs::permissions(tool, fs::perms::owner_all, fs::perm_options::add);
  return tool.string();
}

std::string scriptSeen(const FixtureHome& home) {
  // A missing file means no script was run, which shows up in a failed comparison as "(not run)".
  return platform::readFile(home.path() / "script").value_or("(not run)");
}

ReplyTools toolsFor(const FixtureHome& home) {
  ReplyTools tools;
  tools.home = home.path();
  // Nothing lives at this path, so AppleScript routes report the application as missing unless a
  // test installs fakeOsascript.
  tools.osascript = (home.path() / "no-osascript").string();
  tools.appleScriptTimeout = 10;
  // The short field timeout and send wait keep the WhatsApp cases that never find the field under
  // a second.
  tools.fieldTimeout = 0.5;
  tools.sendWait = 0.05;
  return tools;
}

// Every case must come back as an error alone. The last two have no osascript, so Messages and
// Mail report the application missing, as on a computer without them.
TEST(SendReply, RefusesWhatItCannotSend) {
  FixtureHome home;
  const ReplyTools tools = toolsFor(home);
  const struct {
    const char* channel;
    const char* handle;
    const char* link;
    const char* text;
    const char* error;
  } cases[] = {
      {"Messaggi", "+393331234567", "", " \n\t \r\n", "Il messaggio è vuoto"},
      {"Email", "anna@example.com", "message://%3C%3E", "Ciao",
       "Non trovo l'email a cui rispondere"},
      {"Email", "anna@example.com", "", "Ciao", "Non trovo l'email a cui rispondere"},
      {"Email", "anna@example.com", "message://%3Cx%ZZ%3E", "Ciao",
       "Non trovo l'email a cui rispondere"},
      {"WhatsApp", "Anna", "", "Ciao", "Numero WhatsApp mancante"},
      {"Telegram", "anna", "", "Ciao", "Da qui non si può rispondere su Telegram"},
      {"", "anna", "", "Ciao", "Da qui non si può rispondere su "},
      // Where osascript is missing, as on Linux.
      {"Messaggi", "+393331234567", "", "Ciao", "Messaggi non c'è su questo computer"},
      {"Email", "", "message://%3Ca@b%3E", "Ciao", "Mail non c'è su questo computer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.channel) + " " + c.error);
    ReplyAnswer answer = sendReply(c.channel, c.handle, c.link, c.text, tools);
    // Comparing the whole JSON also proves that "ok" and "dove" are absent.
    EXPECT_EQ(answer.json(), nlohmann::json({{"errore", c.error}}));
  }
}

// The surrounding spaces and the final line break are trimmed, while the quotes, the backslash and
// the inner line break reach the script.
TEST(SendReply, MessagesAndCallsSendTheTrimmedTextByAppleScript) {
  FixtureHome home;
  ReplyTools tools = toolsFor(home);
  tools.osascript = fakeOsascript(home);
  const std::string text = "  Ciao \"Anna\", C:\\dati\nA presto \n";
  const struct {
    const char* channel;
    const char* handle;
    const char* participant;
  } cases[] = {
      {"Messaggi", "333123456", "+39333123456"},
      {"Chiamate", "3331234567", "3331234567"},
      {"Messaggi", "anna@example.com", "anna@example.com"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel + std::string(" ") + c.handle);
    ReplyAnswer answer = sendReply(c.channel, c.handle, "", text, tools);
    EXPECT_EQ(answer.json(), nlohmann::json({{"ok", true}, {"dove", "Messaggi"}}));
    // The fake overwrites "script" on every run, so this checks the script of the case just sent.
    EXPECT_EQ(scriptSeen(home),
              messagesReplyScript(c.participant, "Ciao \"Anna\", C:\\dati\nA presto"));
  }
}

TEST(SendReply, MailRepliesInTheMailboxOfTheIndexAndShowsScriptErrors) {
  FixtureHome home;
  // The index places the message in "Archivio". The expected script therefore searches that
  // mailbox, in the account the fixture records for it.
  home.addMail({.from = "anna@example.com",
                .subject = "Cena",
                .date = 1780000000,
                .messageId = "<it's.1@example.com>",
                .mailboxes = {"Archivio"}});
  ReplyTools tools = toolsFor(home);
  tools.osascript = fakeOsascript(home);
  const std::string link = "message://%3Cit%27s%2E1%40example%2Ecom%3E";

  ReplyAnswer answer = sendReply("Email", "anna@example.com", link, "Volentieri!", tools);
  EXPECT_EQ(answer.json(), nlohmann::json({{"ok", true}, {"dove", "Mail"}}));
  EXPECT_EQ(scriptSeen(home),
            mailReplyScript("it's.1@example.com", {"user@example.com", "Archivio"}, "Volentieri!"));

  // The fake now prints an osascript-style error and exits 1. The answer keeps only the script's
  // own message after "Mail: ", without the position prefix or the code in brackets.
  tools.osascript = fakeOsascript(
      home, "echo '0:1: execution error: Email non trovata in Mail (-2700)' >&2; exit 1");
  answer = sendReply("Email", "anna@example.com", link, "Volentieri!", tools);
  EXPECT_EQ(answer.json(), nlohmann::json({{"errore", "Mail: Email non trovata in Mail"}}));
}

TEST(SendReply, WhatsAppWithoutAccessibilityLeavesTheTextInTheChatAtOnce) {
  FixtureHome home;
  // Default tools use the system's accessibility service. Where it is absent, trusted fails at
  // once, so the answer must arrive in under a second.
  ReplyTools tools;  // the system's own accessibility service: absent on Linux
  auto start = std::chrono::steady_clock::now();
  ReplyAnswer answer = sendReply("WhatsApp", "+39 333 1234567", "", "Arrivo", tools);
  EXPECT_EQ(answer.json(), nlohmann::json({{"ok", true},
                                           {"dove", "WhatsApp"},
                                           {"nota",
                                            "Il testo è pronto nella chat: controllalo e premi "
                                            "Invio. Per farlo fare a Orlea, dai il permesso "
                                            "Accessibilità."}}));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1);

  FakeAccessibility refused;
  refused.allowed = false;
  tools.accessibility = &refused;
  EXPECT_EQ(sendReply("WhatsApp", "393331234567", "", "Arrivo", tools).note,
            "Il testo è pronto nella chat: controllalo e premi Invio. Per farlo fare a Orlea, dai "
            "il permesso Accessibilità.");
  // One prompt per send: sendReply asks once and stops before the field search.
  EXPECT_EQ(refused.promptsShown, 1);
}

TEST(SendReply, WhatsAppClaimsSuccessOnlyWhenTheTextLeftTheField) {
  FixtureHome home;
  // Curly quotes in the reply, against straight ones in the field, make the field match only
  // through loose.
  const std::string text = "Ci vediamo alle “otto” davanti al cinema, d'accordo?";
  const struct {
    const char* name;
    bool fieldShowsText;
    bool returnSends;
    bool fieldReadable;
    const char* note;  // empty: no note
  } cases[] = {
      {"sent", true, true, true, ""},
      {"still in the field", true, false, true,
       "Il testo è pronto nella chat: controllalo e premi Invio."},
      {"field never shows the text", false, true, true,
       "Il testo è pronto nella chat: controllalo e premi Invio."},
      {"field unreadable after Return", true, true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAccessibility ax;
    // WhatsApp rewraps the text and makes its quotes straight.
    auto field =
        fakeElement("AXTextArea", c.fieldShowsText ? "Ci vediamo alle \"otto\"\ndavanti al cinema"
                                                   : "altro testo");
    // Set as the focused element, so the field is found without walking a window.
    ax.app->links["AXFocusedUIElement"] = field;
    // Stands in for WhatsApp's reaction to Return. Emptying the value means the reply went out,
    // and resetting it makes the field unreadable.
    ax.onReturn = [&] {
      if (c.returnSends) field->value = "";
      if (!c.fieldReadable) field->value.reset();
    };
    ReplyTools tools = toolsFor(home);
    tools.accessibility = &ax;
    ReplyAnswer answer = sendReply("WhatsApp", "+39 333 1234567", "", text, tools);
    EXPECT_TRUE(answer.ok());
    EXPECT_EQ(answer.where, "WhatsApp");
    EXPECT_EQ(answer.note, c.note);
    if (c.fieldShowsText) {
      // Return is posted only when the field was found, and the field has been given focus before
      // that.
      EXPECT_EQ(ax.keysPosted, std::vector<int>{36});
      EXPECT_TRUE(field->focused);
    } else {
      EXPECT_TRUE(ax.keysPosted.empty());
    }
  }
}

TEST(SendReply, GroupRepliesGoToTheClipboard) {
  FixtureHome home;
  std::vector<std::string> clipboard;
  // Captures the text instead of touching the real clipboard. It is reset to nullptr right after
  // the send, so later tests are unaffected.
  platform::setClipboardWriter([&](const std::string& text) {
    clipboard.push_back(text);
    return true;
  });
  ReplyAnswer answer = sendReply("Gruppo", "", "", "\n Porto io la torta \n", toolsFor(home));
  platform::setClipboardWriter(nullptr);
  EXPECT_EQ(answer.json(),
            nlohmann::json({{"ok", true},
                            {"dove", "WhatsApp"},
                            {"nota",
                             "Nei gruppi WhatsApp Orlea non può scegliere la chat: il testo è "
                             "negli appunti, incollalo con ⌘V."}}));
  // The clipboard gets the trimmed text.
  EXPECT_EQ(clipboard, std::vector<std::string>{"Porto io la torta"});
}

TEST(SendReply, SignalGetsTheDraftOnTheClipboardAndNeverCountsAsSent) {
  FixtureHome home;
  std::vector<std::string> clipboard;
  platform::setClipboardWriter([&](const std::string& text) {
    clipboard.push_back(text);
    return true;
  });
  const nlohmann::json copied = {
      {"ok", true}, {"dove", ""}, {"nota", "Bozza copiata: incollala in Signal"}};
  EXPECT_EQ(sendReply("Signal", "+393331234567", "", " Ci sono ", toolsFor(home)).json(), copied);
  EXPECT_EQ(sendReply("Gruppo", "", "sgnl://", "Porto io la torta", toolsFor(home)).json(), copied);
  platform::setClipboardWriter(nullptr);
  EXPECT_EQ(clipboard, (std::vector<std::string>{"Ci sono", "Porto io la torta"}));
}

}  // namespace
}  // namespace zirta
