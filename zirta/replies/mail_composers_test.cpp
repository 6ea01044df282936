/*
 * Tests the composer arguments three ways. Encoded values must decode back to their text whatever
 * punctuation, line breaks or non-ASCII they hold. Links must lead to the right application and
 * open address. sendReply and openConversation must start thunderbird and evolution programs that
 * record their calls and are found first on PATH. Those programs run detached, so awaitCalls polls
 * until enough calls are recorded. A last test leaves PATH without either program so each is
 * reported missing by name.
 */
#include "zirta/replies/mail_composers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "testing/evolution_account.h"
#include "testing/fake_tool.h"
#include "testing/fixture_home.h"
#include "testing/scoped_variable.h"
#include "testing/thunderbird_profile.h"
#include "zirta/platform/percent_decoding.h"
#include "zirta/replies/open_conversation.h"
#include "zirta/replies/send_reply.h"

namespace zirta {
namespace {

// The values of Thunderbird's -compose argument, each undone.
std::map<std::string, std::string> composeValues(const std::string& argument) {
  std::map<std::string, std::string> values;
  size_t at = 0;
  while (at < argument.size()) {
    // Each pair is name="value": the '=', then the quote after it, then the next quote;
    // percent-encoding keeps quotes out of the value itself.
    size_t equals = argument.find('=', at);
    size_t open = argument.find('"', equals);
    size_t close = argument.find('"', open + 1);
    values[argument.substr(at, equals - at)] =
        platform::percentDecoded(argument.substr(open + 1, close - open - 1)).value_or("?");
    // Skips the closing quote and the comma after it; after the last value this moves past the end
    // and ends the loop.
    at = close + 2;
  }
  return values;
}

TEST(MailComposers, ValuesRoundTripWhateverTheyHold) {
  // Texts chosen to hold what could end a value early: commas, double quotes, CR, LF and tab, = &
  // ? # and a literal %20, plus multi-byte characters.
  const std::string texts[] = {"Ciao", "Sì, arrivo alle 8, \"forse\"", "riga 1\nriga 2\r\n\tfine",
                               "a=b,c=\"d\"&e?f#g%20", "🙂 città"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::vector<std::string> args =
        thunderbirdComposeArguments("anna@example.org", "Re: " + text, text);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "-compose");
    // Nothing a value holds can end it or start another.
    EXPECT_EQ(std::count(args[1].begin(), args[1].end(), '"'), 6);
    EXPECT_EQ(std::count(args[1].begin(), args[1].end(), ','), 2);
    std::map<std::string, std::string> values = composeValues(args[1]);
    EXPECT_EQ(values["to"], "anna@example.org");
    EXPECT_EQ(values["subject"], "Re: " + text);
    EXPECT_EQ(values["body"], text);

    std::vector<std::string> mailto = evolutionComposeArguments("anna@example.org", text, text);
    ASSERT_EQ(mailto.size(), 1u);
    const std::string& address = mailto[0];
    ASSERT_TRUE(address.starts_with("mailto:anna@example.org?subject="));
    const size_t body = address.find("&body=");
    ASSERT_NE(body, std::string::npos);
    // No '&' after "&body=": ampersands in the body are encoded.
    EXPECT_EQ(address.find('&', body + 1), std::string::npos);
    EXPECT_EQ(platform::percentDecoded(address.substr(32, body - 32)), text);
    EXPECT_EQ(platform::percentDecoded(address.substr(body + 6)), text);
  }
  // ':' ',' ' ' '@' and the bytes of 'ì' are encoded, while ' ( ) ! stay literal, as
  // encodeURIComponent leaves them.
  EXPECT_EQ(thunderbirdComposeArguments("a@b.it", "Re: x", "Sì, 'ok' (1)!")[1],
            "to=\"a%40b.it\",subject=\"Re%3A%20x\",body=\"S%C3%AC%2C%20'ok'%20(1)!\"");
}

TEST(MailComposers, ReplySubjectsAndLinksLeadToTheirApplication) {
  EXPECT_EQ(replySubject("Cena?"), "Re: Cena?");
  EXPECT_EQ(replySubject("RE: Cena?"), "RE: Cena?");
  EXPECT_EQ(mailApplicationOf("mid:a@b"), MailApplication::kThunderbird);
  EXPECT_EQ(mailApplicationOf("folder://acc/INBOX#3"), MailApplication::kEvolution);
  EXPECT_EQ(mailApplicationOf("message://%3Ca%3E"), MailApplication::kNone);
  EXPECT_EQ(mailOpenArguments("mid:a@b"), std::vector<std::string>{"mid:a@b"});
  EXPECT_EQ(mailOpenArguments("folder://acc/INBOX#3"),
            std::vector<std::string>{"folder://acc/INBOX"});
}

// The calls a stand-in recorded, once it has recorded `count` of them (it runs detached).
std::vector<std::string> awaitCalls(const testing::FakeTool& tool, size_t count) {
  // At most 100 waits of 50 ms, about five seconds, then returns whatever was recorded so the size
  // assertion reports the shortfall.
  for (int i = 0; i < 100 && tool.calls().size() < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return tool.calls();
}

TEST(MailComposers, InviaOpensTheStoresOwnComposerAndSaysTheUserSendsThere) {
  testing::FixtureHome home;
  const double now = 1780000000;
  {
    testing::ThunderbirdProfile profile(home.path());
    profile.addMail({.from = "anna@example.org",
                     .subject = "Cena, sabato?",
                     .date = now,
                     .messageId = "m1@example.org"});
    testing::EvolutionMailAccount account(home.path(), "acc");
    account.addMail({.from = "bruno@example.net", .subject = "Il \"contratto\"", .date = now});
  }
  const std::filesystem::path bin = home.path() / "bin";
  testing::FakeTool thunderbird(bin, "thunderbird"), evolution(bin, "evolution");
  // The test's bin comes first, so the programs found by name are the recording ones.
  testing::ScopedVariable path("PATH", bin.string() + ":/usr/bin:/bin");
  ReplyTools tools;
  tools.home = home.path();

  ReplyAnswer tb =
      sendReply("Email", "anna@example.org", "mid:m1@example.org", " Sì, vengo!\n", tools);
  EXPECT_EQ(tb.json(), (nlohmann::json{{"ok", true},
                                       {"dove", "Thunderbird"},
                                       {"nota", "Bozza aperta in Thunderbird: premi Invia lì"}}));
  std::vector<std::string> calls = awaitCalls(thunderbird, 1);
  ASSERT_EQ(calls.size(), 1u);
  // A recorded call is its arguments joined by '|'; the subject is the stored "Cena, sabato?" with
  // "Re: " added.
  EXPECT_EQ(calls[0],
            "-compose|to=\"anna%40example.org\",subject=\"Re%3A%20Cena%2C%20sabato%3F\","
            "body=\"S%C3%AC%2C%20vengo!\"");

  ReplyAnswer evo =
      sendReply("Email", "bruno@example.net", "folder://acc/INBOX#1", "Firmo.", tools);
  EXPECT_EQ(evo.json()["nota"], "Bozza aperta in Evolution: premi Invia lì");
  calls = awaitCalls(evolution, 1);
  ASSERT_EQ(calls.size(), 1u);
  // The subject's double quotes come out as %22 in the mailto: address.
  EXPECT_EQ(calls[0], "mailto:bruno@example.net?subject=Re%3A%20Il%20%22contratto%22&body=Firmo.");

  openConversation("Email", "anna@example.org", "mid:m1@example.org", "");
  openConversation("Email", "bruno@example.net", "folder://acc/INBOX#1", "");
  // The second call of each program is the open: Thunderbird gets the mid: link unchanged,
  // Evolution the folder without "#1".
  EXPECT_EQ(awaitCalls(thunderbird, 2).back(), "mid:m1@example.org");
  EXPECT_EQ(awaitCalls(evolution, 2).back(), "folder://acc/INBOX");
}

TEST(MailComposers, AMissingApplicationIsNamed) {
  testing::TempHome home;
  // PATH holds only a folder that does not exist, so neither thunderbird nor evolution can be
  // found.
  testing::ScopedVariable path("PATH", (home.path() / "nessuno").string());
  ReplyTools tools;
  tools.home = home.path();
  EXPECT_EQ(
      sendReply("Email", "a@b.it", "mid:x@y", "Ciao", tools).json(),
      (nlohmann::json{
          {"errore", "Thunderbird non c'è su questo computer: manca il comando thunderbird"}}));
  EXPECT_EQ(sendReply("Email", "a@b.it", "folder://acc/INBOX#2", "Ciao", tools).json(),
            (nlohmann::json{
                {"errore", "Evolution non c'è su questo computer: manca il comando evolution"}}));
}

}  // namespace
}  // namespace zirta
