/*
 * Checks reply drafting against a fake Claude Code script and a loopback local model server, each
 * set up under a temporary home. The script saves the system prompt and prompt it receives, and
 * the server records every request, so each test compares the exact texts sent with the expected
 * ones. The cases cover the e-mail and chat forms, signature and style, draft and intent, cutting
 * long messages, falling back from a missing Claude, an empty answer and both kinds of failure.
 */
#include "zirta/agent/reply_drafting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "testing/loopback_server.h"
#include "testing/temp_home.h"
#include "zirta/platform/command_runner.h"
#include "zirta/platform/files.h"
#include "zirta/platform/preferences.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Literal copies of the base texts, so any edit to them in texts.h makes these tests fail until
// the expectations change too.
constexpr const char* kClaudeBase =
    "Scrivi le risposte ai messaggi di chi usa Orlea, in italiano, come le scriverebbe lui. "
    "Rispondi solo con il testo del messaggio da mandare, senza virgolette e senza spiegazioni. "
    "Non inventare impegni, date o fatti che non ti sono stati detti. ";
constexpr const char* kDeviceBase =
    "Sei l'assistente che scrive le risposte ai messaggi di chi usa Orlea, in italiano, come le "
    "scriverebbe lui. Rispondi solo con il testo del messaggio da mandare, senza virgolette e "
    "senza spiegazioni. Non inventare impegni, date o fatti che non ti sono stati detti. ";

// Gives long inputs; with "è" each repetition is one grapheme, so the cut lengths can be counted
// exactly.
std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// A fake Claude Code in ~/.local/bin that keeps its last argument (the prompt) and the one
// before it (the system prompt) in files beside itself, then runs `body`.
void installClaude(const testing::TempHome& home, const std::string& body) {
  // The loop leaves p as the last argument and s as the one before; both files are rewritten on
  // every run, so each case reads only its own call.
  home.write(".local/bin/claude",
             "#!/bin/sh\nd=$(dirname \"$0\")\nfor a in \"$@\"; do s=\"$p\"; p=\"$a\"; done\n"
             "printf '%s' \"$s\" > \"$d/system\"\nprintf '%s' \"$p\" > \"$d/prompt\"\n" +
                 body + "\n");
  // The script must be executable to be found and run as the tool.
  fs::permissions(home.path() / ".local/bin/claude", fs::perms::owner_all, fs::perm_options::add);
}

// A real tool in these folders would be found before any fallback, so tests that need Claude
// missing skip.
bool systemClaudeInstalled() {
  return platform::firstExisting({"/opt/homebrew/bin/claude", "/usr/local/bin/claude"}).has_value();
}

std::string completion(const std::string& content) {
  // The smallest completion body: the text sits at choices[0].message.content.
  return json{{"choices", json::array({{{"message", {{"content", content}}}}})}}.dump();
}

// A local model server that lists one model and answers every chat with `answer`.
testing::Reply modelServer(const testing::Request& r, const std::string& answer) {
  // The models list gives one model, so the availability check passes; every other request gets
  // the fixed answer.
  if (r.target == "/v1/models") return {200, R"({"data":[{"id":"gemma-3"}]})"};
  return {200, completion(answer)};
}

TEST(ReplyDrafting, InstructionsCarryTheFormSignatureAndStyle) {
  struct Case {
    const char* channel;
    const char* signature;
    const char* style;
    std::string expected;
  } cases[] = {
      {"Email", "", "", std::string(kClaudeBase) + "È un'email: saluto breve, testo, chiusura."},
      {"Email", "Marco\nStudio Rossi", " \n ",
       std::string(kClaudeBase) +
           "È un'email: saluto breve, testo, chiusura. Firma: Marco\nStudio Rossi"},
      {"WhatsApp", "Marco", "\n diretto, dò del tu \n",
       std::string(kClaudeBase) +
           "È una chat: breve e naturale. Come risponde chi usa Orlea: diretto, dò del tu"},
      {"email", "Marco", "", std::string(kClaudeBase) + "È una chat: breve e naturale."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    Settings s;
    s.signature = c.signature;
    s.agentStyle = c.style;
    EXPECT_EQ(replyInstructions(c.channel, s), c.expected);
  }
}

TEST(ReplyDrafting, ClaudeGetsTheInstructionsAndThePrompt) {
  testing::TempHome home;
  // The leading spaces and newline must be trimmed from the reply.
  installClaude(home, "printf '  Certo, a domani!\\n'");
  Settings s;
  s.agentEngine = "claude";
  s.agentStyle = "breve";
  const std::string head = "Messaggio ricevuto da Anna su WhatsApp:\nci vediamo?\n\n";
  struct Case {
    const char* name;
    std::string original;
    const char* draft;
    const char* intent;
    std::string prompt;
  } cases[] = {
      {"nothing from the user", "ci vediamo?", "", "", head + "Scrivi la risposta più adatta."},
      {"intent only", "ci vediamo?", "", "sì alle 8",
       head + "Cosa vuole rispondere: sì alle 8\nScrivi la risposta più adatta."},
      {"intent and draft", "ci vediamo?", "si alle 8 ok", "sì",
       head + "Cosa vuole rispondere: sì\nLa sua bozza, da migliorare mantenendo il senso e una "
              "lunghezza simile:\nsi alle 8 ok"},
      {"long message", repeat("è", 5000), "", "",
       "Messaggio ricevuto da Anna su WhatsApp:\n" + repeat("è", 3000) +
           "\n\nScrivi la risposta più adatta."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(agentReply(c.original, "Anna", "WhatsApp", c.draft, c.intent, s, home.path()),
              "Certo, a domani!");
    EXPECT_EQ(platform::readFile(home.path() / ".local/bin/prompt"), c.prompt);
    EXPECT_EQ(platform::readFile(home.path() / ".local/bin/system"),
              replyInstructions("WhatsApp", s));
  }
  // True because the fake tool sits in the home's .local/bin.
  EXPECT_TRUE(agentAvailable(s, home.path()));
}

// Claude was chosen but is not installed: the on-device model drafts the reply, while the
// scene is told that the chosen agent is not available.
TEST(ReplyDrafting, OnDeviceModelAnswersWhenClaudeIsMissing) {
  if (systemClaudeInstalled()) GTEST_SKIP() << "Claude Code is installed on this machine";
  testing::LoopbackServer server(
      [](const testing::Request& r) { return modelServer(r, "\n Ciao Anna, sì!  \n"); });
  testing::TempHome home;
  // Points the local model preference at the loopback server.
  EXPECT_TRUE(platform::Preferences(home.path()).set("modelloLocale", server.base()));
  Settings s;
  s.agentEngine = "claude";
  s.signature = "Marco";
  // Surrounding spaces test that the style is trimmed.
  s.agentStyle = "  formale ";
  const std::string head = "Messaggio ricevuto da Anna su Email:\nci vediamo?\n\n";
  struct Case {
    const char* name;
    std::string original;
    const char* draft;
    const char* intent;
    std::string prompt;
  } cases[] = {
      {"nothing from the user", "ci vediamo?", "", "", head + "Scrivi la risposta più adatta.\n"},
      {"intent only", "ci vediamo?", "", "sì alle 8", head + "Cosa vuole rispondere: sì alle 8\n"},
      {"draft only", "ci vediamo?", "si alle 8 ok", "",
       head + "La sua bozza, da migliorare mantenendo il senso e la lunghezza simile:\nsi alle 8 "
              "ok\n"},
      {"long message", repeat("è", 5000), "", "",
       "Messaggio ricevuto da Anna su Email:\n" + repeat("è", 1500) +
           "\n\nScrivi la risposta più adatta.\n"},
  };
  // Form and signature, then the style on its own line with no leading space.
  const std::string instructions = std::string(kDeviceBase) +
                                   "È un'email: saluto breve, testo, chiusura. Firma: Marco\n"
                                   "Come risponde chi usa Orlea: formale";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(agentReply(c.original, "Anna", "Email", c.draft, c.intent, s, home.path()),
              "Ciao Anna, sì!");
    // The models check comes first, so the chat completion is the last request.
    auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    ASSERT_EQ(requests.back().target, "/v1/chat/completions");
    json body = json::parse(requests.back().body);
    EXPECT_EQ(body["messages"][0]["content"], instructions);
    EXPECT_EQ(body["messages"][1]["content"], c.prompt);
    // Plain text is asked for, not a structured answer.
    EXPECT_FALSE(body.contains("response_format"));
  }
  // Not available with Claude chosen and missing, even though the reply above came from the device
  // model; switching engine makes it true.
  EXPECT_FALSE(agentAvailable(s, home.path()));
  s.agentEngine = "apple";
  EXPECT_TRUE(agentAvailable(s, home.path()));
}

TEST(ReplyDrafting, EmptyOnDeviceReplyStaysAnEmptyReply) {
  testing::LoopbackServer server([](const testing::Request& r) { return modelServer(r, " \n "); });
  testing::TempHome home;
  EXPECT_TRUE(platform::Preferences(home.path()).set("modelloLocale", server.base()));
  // A white-space answer trims to an empty reply, not nothing.
  EXPECT_EQ(agentReply("ci sei?", "Anna", "WhatsApp", "", "", Settings{}, home.path()), "");
}

TEST(ReplyDrafting, GivesNothingWhenNoEngineAnswers) {
  // No model server and Claude not chosen: nothing, at once.
  testing::TempHome home;
  // With no model server to reach, the availability check fails and the call returns in under a
  // second instead of waiting out the timeout.
  EXPECT_TRUE(platform::Preferences(home.path()).set("modelloLocale", testing::refusingBase()));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(agentReply("ci sei?", "Anna", "WhatsApp", "", "", Settings{}, home.path()),
            std::nullopt);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
  EXPECT_FALSE(agentAvailable(Settings{}, home.path()));

  // Claude chosen and failing: nothing, and the on-device model is not asked instead.
  testing::LoopbackServer server([](const testing::Request& r) { return modelServer(r, "Ciao"); });
  EXPECT_TRUE(platform::Preferences(home.path()).set("modelloLocale", server.base()));
  // The fake tool writes an error and exits with status 1.
  installClaude(home, "echo 'Errore' >&2\nexit 1");
  Settings s;
  s.agentEngine = "claude";
  EXPECT_EQ(agentReply("ci sei?", "Anna", "WhatsApp", "", "", s, home.path()), std::nullopt);
  // No request at all reached the server, not even the availability check.
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace zirta
