/*
 * Runs fillModelCache end to end in a temporary home. A fake claude script records the system
 * prompt and prompt of every run and chooses its answer from markers in the message text. A
 * loopback server plays the local model, answering both the model list and chat completions. The
 * tests read letture.json and letture-fallite.json as raw JSON to check their exact keys. They
 * also check the six-per-call cap, the retry window per engine, budget cutoffs, time bounds, and a
 * reading lock held by another open file or by another thread.
 */
#include "zirta/agent/reading_engines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "testing/loopback_server.h"
#include "testing/temp_home.h"
#include "zirta/agent/reply_drafting.h"
#include "zirta/core/clock.h"
#include "zirta/platform/command_runner.h"
#include "zirta/platform/files.h"
#include "zirta/platform/preferences.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// A complete, valid answer in the claude field names, used wherever a run should succeed.
constexpr const char* kGoodClaudeAnswer =
    R"({"chiede": true, "urgente": false, "cosa": "un orario", "bozza": "Alle nove."})";

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Builds a debt that asks for a reply. The date and channel default to fixed values, so within a
// test only who and text differ between debts.
Debt debt(const std::string& who, const std::string& text, double date = 1767225600,
          const std::string& channel = "Messaggi") {
  Debt d;
  d.channel = channel;
  d.who = who;
  d.text = text;
  d.date = date;
  d.asks = true;
  return d;
}

Settings claudeSettings() {
  Settings s;
  s.agentEngine = "claude";
  return s;
}

// A fake Claude Code in ~/.local/bin. Every run appends its system prompt and its prompt (the
// last two arguments, each followed by a NUL) to ~/.local/bin/calls, then runs `body`, in which
// $p is the prompt.
void installClaude(const testing::TempHome& home, const std::string& body) {
  // The loop moves each argument into p and the previous one into s. After it, s holds the
  // second-to-last argument (the system prompt) and p the last (the prompt). The pair is appended,
  // not overwritten, so calls grows across runs and across fillModelCache calls.
  home.write(".local/bin/claude",
             "#!/bin/sh\nd=$(dirname \"$0\")\nfor a in \"$@\"; do s=\"$p\"; p=\"$a\"; done\n"
             "printf '%s\\0%s\\0' \"$s\" \"$p\" >> \"$d/calls\"\n" +
                 body + "\n");
  fs::permissions(home.path() / ".local/bin/claude", fs::perms::owner_all, fs::perm_options::add);
}

struct ClaudeCall {
  std::string system;
  std::string prompt;
};

std::vector<ClaudeCall> claudeCalls(const testing::TempHome& home) {
  std::vector<std::string> parts;
  auto text = platform::readFile(home.path() / ".local/bin/calls");
  if (text) {
    // Splits on NUL, ignoring any text after the last one.
    for (size_t start = 0, end; (end = text->find('\0', start)) != std::string::npos;
         start = end + 1) {
      parts.push_back(text->substr(start, end - start));
    }
  }
  std::vector<ClaudeCall> calls;
  // Pairs consecutive parts into system and prompt. An odd part left at the end is dropped.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) calls.push_back({parts[i], parts[i + 1]});
  return calls;
}

bool systemClaudeInstalled() {
  // Only the two fixed system folders are checked. A copy reachable only through PATH is not seen
  // here.
  return platform::firstExisting({"/opt/homebrew/bin/claude", "/usr/local/bin/claude"}).has_value();
}

fs::path orlea(const testing::TempHome& home) {
  // The data folder where the tests expect letture.json, letture-fallite.json and letture.lock.
  return home.path() / ".local/share/orlea-zirta";
}

// The file as stored, so that its exact keys are checked rather than what the cache makes of it.
json fileJSON(const fs::path& path) {
  auto text = platform::readFile(path);
  if (!text) return json();
  // With exceptions off, unreadable text gives a discarded value instead of throwing. A missing
  // file gives null, whose size is 0.
  return json::parse(*text, nullptr, false);
}

std::string completion(const std::string& content) {
  // Builds a chat-completion body with one choice whose message content is the given text.
  return json{{"choices", json::array({{{"message", {{"content", content}}}}})}}.dump();
}

// A local model server that lists one model and answers chats through `chat`.
std::function<testing::Reply(const testing::Request&)> modelServer(
    std::function<testing::Reply(const json& request)> chat) {
  return [chat](const testing::Request& r) -> testing::Reply {
    // Answering /v1/models with one model makes modelAvailable true. Every other request is parsed
    // as a chat and handed to chat.
    if (r.target == "/v1/models") return {200, R"({"data":[{"id":"gemma-3"}]})"};
    return chat(json::parse(r.body, nullptr, false));
  };
}

std::string userMessage(const json& request) {
  // messages[0] holds the system instructions and messages[1] the user message with the text.
  return request["messages"][1]["content"].get<std::string>();
}

TEST(ReadingEngines, ClaudeReadsWithTheReplyInstructionsAndStoresItsAnswer) {
  testing::TempHome home;
  // The answer has a line of prose before the JSON, and "cosa" has spaces and a newline around it.
  // This checks that the object is found and its text trimmed.
  installClaude(home,
                "printf '%s\\n' 'Ecco la lettura:' '{\"chiede\": true, \"urgente\": true, "
                "\"cosa\": \" confermare la cena \\n\", \"bozza\": \"Sì, ci sono!\"}'");
  Settings s = claudeSettings();
  s.signature = "Marco";
  // 2100 two-byte graphemes: the prompt must hold exactly the first 2000, cut by grapheme and not
  // by byte.
  Debt mail = debt("Anna Rossi", repeat("è", 2100), 1767225600, "Email");

  ReadingRound round = fillModelCache({mail}, 60, s, home.path());

  EXPECT_EQ(round.engine, "claude");
  EXPECT_EQ(round.read, 1u);
  auto calls = claudeCalls(home);
  ASSERT_EQ(calls.size(), 1u);
  // The system prompt is the Email channel's reply instructions followed by the JSON-only
  // sentence.
  EXPECT_EQ(calls[0].system,
            replyInstructions("Email", s) + " Questa volta rispondi solo con JSON valido.");
  EXPECT_EQ(calls[0].prompt,
            "Messaggio ricevuto da Anna Rossi su Email: " + repeat("è", 2000) +
                "\nRispondi SOLO con un oggetto JSON su una riga, con questi campi:\n"
                "\"chiede\": true se chiede una risposta, una decisione o un'azione, false per "
                "saluti, ringraziamenti, conferme, pubblicità, avvisi automatici;\n"
                "\"urgente\": true solo se non può aspettare qualche ora;\n"
                "\"cosa\": cosa chiede, al massimo 10 parole, senza il nome di chi scrive (vuoto "
                "se non chiede niente);\n"
                "\"bozza\": una risposta breve nel tono del messaggio (vuota se non serve "
                "rispondere).");
  // The reading is stored under the debt's key with the claude field names and "cosa" trimmed.
  EXPECT_EQ(fileJSON(orlea(home) / "letture.json"), json({{mail.key(),
                                                           {{"chiede", true},
                                                            {"urgente", true},
                                                            {"cosa", "confermare la cena"},
                                                            {"bozza", "Sì, ci sono!"}}}}));
  // A successful run leaves no failure file at all.
  EXPECT_FALSE(fs::exists(orlea(home) / "letture-fallite.json"));
}

TEST(ReadingEngines, ClaudeAnswersAreReadBetweenTheirOuterBraces) {
  struct Case {
    const char* answer;
    std::optional<Reading> expected;
  } cases[] = {
      {"Certo, ecco: {\"chiede\": false, \"cosa\": \"  \"}", Reading{false, false, "", ""}},
      {"{\"chiede\": \"sì\", \"urgente\": \"true\", \"cosa\": 3, \"bozza\": \" Ok \\n\"}",
       Reading{true, false, "", "Ok"}},
      {"{}", Reading{true, false, "", ""}},
      {"```json\n{\n  \"chiede\": true,\n  \"urgente\": true,\n  \"cosa\": \"la data\"\n}\n```",
       Reading{true, true, "la data", ""}},
      {"nessuna parentesi", std::nullopt},
      {"} prima di {", std::nullopt},
      {"{\"chiede\": true} e poi {\"cosa\": \"x\"}", std::nullopt},
      {"{non è JSON}", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // In these cases, a non-boolean "chiede" falls back to true and "urgente" to false, and a
    // number for "cosa" gives empty text. A code-fenced object is still found. Two objects make
    // the span "{...} e poi {...}", which fails to parse.
    EXPECT_EQ(readingFromClaudeAnswer(c.answer), c.expected);
  }
}

TEST(ReadingEngines, AFailedClaudeRunIsRecordedAndTheOthersAreStillRead) {
  testing::TempHome home;
  // Markers in the prompt pick the script's behaviour: #ESCE prints valid JSON but exits 1,
  // #PAROLE prints prose without braces, #MUTO prints nothing, and any other text gets the good
  // answer.
  installClaude(home, std::string("case \"$p\" in\n"
                                  "  *#ESCE*) echo '{\"chiede\": true}'; exit 1;;\n"
                                  "  *#PAROLE*) echo 'Non saprei proprio.';;\n"
                                  "  *#MUTO*) ;;\n"
                                  "  *) echo '") +
                          kGoodClaudeAnswer + "';;\nesac");
  std::vector<Debt> debts = {debt("Anna", "#ESCE"), debt("Bruno", "#PAROLE"),
                             debt("Carla", "#MUTO"), debt("Dario", "ci sei domani?")};
  const double before = nowSeconds();

  ReadingRound round = fillModelCache(debts, 60, claudeSettings(), home.path());

  // Only the unmarked debt is read. The other three each record a failure, and none of them stops
  // the loop.
  EXPECT_EQ(round.read, 1u);
  EXPECT_EQ(round.failed, 3u);
  json failed = fileJSON(orlea(home) / "letture-fallite.json");
  ASSERT_TRUE(failed.is_object());
  EXPECT_EQ(failed.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(debts[i].who);
    // Failure keys are "claude|" followed by the debt key, and each time lies between the start
    // and end of the call.
    const std::string key = "claude|" + debts[i].key();
    ASSERT_TRUE(failed.contains(key));
    EXPECT_GE(failed[key].get<double>(), before);
    EXPECT_LE(failed[key].get<double>(), nowSeconds());
  }
  json cache = fileJSON(orlea(home) / "letture.json");
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_TRUE(cache.contains(debts[3].key()));

  // The failures are not retried within six hours.
  fillModelCache(debts, 60, claudeSettings(), home.path());
  // The second call finds one reading and three failures under six hours old, so no run starts and
  // the count stays at four.
  EXPECT_EQ(claudeCalls(home).size(), 4u);
}

TEST(ReadingEngines, ClaudeReadsSixDebtsPerCallInTheirOrder) {
  testing::TempHome home;
  installClaude(home, std::string("echo '") + kGoodClaudeAnswer + "'");
  std::vector<Debt> debts;
  for (int i = 0; i < 8; ++i) debts.push_back(debt("Persona " + std::to_string(i), "domanda"));
  std::vector<std::pair<size_t, size_t>> progress;
  ReadingOptions options;
  options.progress = [&](const ReadingProgress& p) { progress.emplace_back(p.done, p.total); };

  // A 600 s budget ensures only the six-per-call cap limits this call.
  fillModelCache(debts, 600, claudeSettings(), home.path(), options);

  json cache = fileJSON(orlea(home) / "letture.json");
  EXPECT_EQ(cache.size(), 6u);
  // The first six, in order, are read, and the last two are not.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(cache.contains(debts[i].key()), i < 6) << i;
  // Progress starts at {0, 6} once the batch is known and advances after each run.
  EXPECT_EQ(progress, (std::vector<std::pair<size_t, size_t>>{
                          {0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}}));

  progress.clear();
  fillModelCache(debts, 600, claudeSettings(), home.path(), options);
  EXPECT_EQ(fileJSON(orlea(home) / "letture.json").size(), 8u);
  EXPECT_EQ(claudeCalls(home).size(), 8u);
  // The second call's batch holds only the two debts left, and its progress counts toward 2.
  EXPECT_EQ(progress, (std::vector<std::pair<size_t, size_t>>{{0, 2}, {1, 2}, {2, 2}}));

  // Nothing left: the tool is not started again and no progress is shown.
  progress.clear();
  fillModelCache(debts, 600, claudeSettings(), home.path(), options);
  EXPECT_EQ(claudeCalls(home).size(), 8u);
  // With nothing left, fillModelCache returns before the lock and before any report.
  EXPECT_TRUE(progress.empty());
}

TEST(ReadingEngines, OnlyFailuresWithTheSameEngineWithinSixHoursAreSkipped) {
  const double now = nowSeconds();
  Debt cached = debt("Anna", "#LETTO");
  Debt claudeRecent = debt("Bruno", "#CLAUDE5H");
  Debt claudeOld = debt("Carla", "#CLAUDE7H");
  Debt appleRecent = debt("Dario", "#APPLE1H");
  Debt fresh = debt("Elena", "#NUOVO");
  std::vector<Debt> debts = {cached, claudeRecent, claudeOld, appleRecent, fresh};
  // The failures are 5 h and 7 h old under claude and 1 h old under apple.
  auto failures = [&] {
    return json{{"claude|" + claudeRecent.key(), now - 5 * 3600},
                {"claude|" + claudeOld.key(), now - 7 * 3600},
                {"apple|" + appleRecent.key(), now - 1 * 3600}}
        .dump();
  };

  struct Case {
    const char* engine;
    std::vector<std::string> tried;
  } cases[] = {
      {"claude", {"#CLAUDE7H", "#APPLE1H", "#NUOVO"}},
      {"apple", {"#CLAUDE5H", "#CLAUDE7H", "#NUOVO"}},
  };
  // Expected per engine: claude skips the cached debt and its own 5-hour failure (18000 s < 21600)
  // but retries its 7-hour failure and the apple one. Apple skips only its own 1-hour failure.
  // Order follows debts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.engine);
    testing::TempHome home;
    // Failures are written straight into the file before anything reads the cache.
    home.write(".local/share/orlea-zirta/letture-fallite.json", failures());
    ReadingCache::of(home.path()).record(cached.key(), Reading{true, false, "x", "y"});
    installClaude(home, std::string("echo '") + kGoodClaudeAnswer + "'");
    testing::LoopbackServer server(modelServer([](const json&) -> testing::Reply {
      return {200, completion(R"({"chiedeRisposta":true,"urgente":false,"cosaChiede":"",)"
                              R"("bozza":""})")};
    }));
    // Both engines are ready in every home, so only s.agentEngine decides.
    EXPECT_TRUE(platform::Preferences(home.path()).set("modelloLocale", server.base()));
    Settings s;
    s.agentEngine = c.engine;

    fillModelCache(debts, 600, s, home.path());

    std::vector<std::string> tried;
    auto markerOf = [](const std::string& text) {
      size_t at = text.find('#');
      // The marker runs from '#' to the next newline or space. In the claude prompt a newline
      // follows the text. In the on-device user message the text ends the string, so find_first_of
      // gives npos and substr takes the rest.
      return text.substr(at, text.find_first_of("\n ", at) - at);
    };
    if (std::string(c.engine) == "claude") {
      for (const auto& call : claudeCalls(home)) tried.push_back(markerOf(call.prompt));
      // With claude chosen and installed, the model server gets no request at all, not even the
      // model list.
      EXPECT_EQ(server.requests().size(), 0u);
    } else {
      for (const auto& r : server.requests()) {
        if (r.target == "/v1/chat/completions") {
          tried.push_back(markerOf(userMessage(json::parse(r.body))));
        }
      }
      // With the apple engine the fake executable is never run.
      EXPECT_TRUE(claudeCalls(home).empty());
    }
    EXPECT_EQ(tried, c.tried);
  }
}

TEST(ReadingEngines, NoMessageStartsOnceTheBudgetIsSpent) {
  struct Case {
    double budget;
    size_t read;
  } cases[] = {
      // The first run ends after about a second, the second starts before 1.7 s and ends after
      // it; the third is not started.
      {1.7, 2},
      {0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.budget);
    testing::TempHome home;
    installClaude(home, std::string("sleep 1\necho '") + kGoodClaudeAnswer + "'");
    std::vector<Debt> debts = {debt("Anna", "uno"), debt("Bruno", "due"), debt("Carla", "tre"),
                               debt("Dario", "quattro")};

    ReadingRound round = fillModelCache(debts, c.budget, claudeSettings(), home.path());

    EXPECT_EQ(round.read, c.read);
    // Debts not started are neither run nor recorded as failed, so the failure file never appears.
    // With budget 0 the deadline is already reached and nothing runs.
    EXPECT_EQ(claudeCalls(home).size(), c.read);
    EXPECT_EQ(fileJSON(orlea(home) / "letture.json").size(), c.read);
    EXPECT_FALSE(fs::exists(orlea(home) / "letture-fallite.json"));
  }
}

TEST(ReadingEngines, TheOnDeviceModelIsAskedForTheFourReadingProperties) {
  // cosaChiede has spaces and a newline around it, to check trimming.
  testing::LoopbackServer server(modelServer([](const json&) -> testing::Reply {
    return {200, completion(R"({"chiedeRisposta": true, "urgente": false,)"
                            R"( "cosaChiede": " l'orario del treno \n", "bozza": "Alle nove."})")};
  }));
  testing::TempHome home;
  EXPECT_TRUE(platform::Preferences(home.path()).set("modelloLocale", server.base()));
  // 1300 graphemes, of which the on-device prompt keeps 1200.
  Debt d = debt("Luca", repeat("ò", 1300), 1767225600, "WhatsApp");

  // With default Settings and a model that answers, the engine is apple.
  ReadingRound round = fillModelCache({d}, 60, Settings(), home.path());

  EXPECT_EQ(round.engine, "apple");
  EXPECT_EQ(round.read, 1u);
  EXPECT_EQ(ReadingCache::of(home.path()).find(d.key()),
            (Reading{true, false, "l'orario del treno", "Alle nove."}));

  std::optional<json> chat;
  for (const auto& r : server.requests()) {
    // Keeps the last chat request and ignores model-list requests.
    if (r.target == "/v1/chat/completions") chat = json::parse(r.body);
  }
  ASSERT_TRUE(chat);
  EXPECT_EQ((*chat)["messages"][0]["content"],
            "Leggi un messaggio ricevuto da Luca su WhatsApp e aiuta chi lo riceve a rispondere. "
            "Scrivi sempre in italiano. Non inventare fatti che non sono nel messaggio.");
  EXPECT_EQ(userMessage(*chat), "Messaggio di Luca: " + repeat("ò", 1200));
  const json& format = (*chat)["response_format"];
  EXPECT_EQ(format["type"], "json_schema");
  const json& schema = format["json_schema"]["schema"];
  EXPECT_EQ(schema["type"], "object");
  EXPECT_EQ(schema["additionalProperties"], false);
  // The required names are in the same order as the schema's properties.
  EXPECT_EQ(schema["required"], json::array({"chiedeRisposta", "urgente", "cosaChiede", "bozza"}));
  EXPECT_EQ(schema["properties"],
            json({{"chiedeRisposta",
                   {{"type", "boolean"},
                    {"description",
                     "true se il messaggio chiede una risposta, una decisione o un'azione a chi lo "
                     "riceve; false per saluti, ringraziamenti, conferme, pubblicità e avvisi "
                     "automatici"}}},
                  {"urgente",
                   {{"type", "boolean"},
                    {"description",
                     "true solo se non può aspettare qualche ora: emergenza, scadenza oggi, "
                     "richiesta di richiamare subito"}}},
                  {"cosaChiede",
                   {{"type", "string"},
                    {"description",
                     "Cosa chiede a chi riceve, in italiano, al massimo 10 parole, senza il nome "
                     "di chi scrive. Vuoto se non chiede niente"}}},
                  {"bozza",
                   {{"type", "string"},
                    {"description",
                     "Una risposta breve e naturale in italiano, nello stesso tono e registro del "
                     "messaggio (tu o lei), senza firma; vuota se non serve rispondere"}}}}));
}

TEST(ReadingEngines, OnDeviceErrorsAreRecordedUnderApple) {
  struct Case {
    const char* name;
    // The "too slow" reply carries a third value that holds the answer back for longer than the
    // budget plus the grace.
    testing::Reply reply;
  } cases[] = {
      {"server error", {500, R"({"error":"busy"})"}},
      {"refusal",
       {200, json{{"choices",
                   json::array({{{"message",
                                  {{"content", nullptr}, {"refusal", "Non posso aiutarti."}}}}})}}
                 .dump()}},
      {"plain text", {200, completion("Non posso leggere questo messaggio.")}},
      {"missing property",
       {200, completion(R"({"chiedeRisposta":true,"urgente":false,)"
                        R"("cosaChiede":"x"})")}},
      {"too slow",
       {200,
        completion(R"({"chiedeRisposta":true,"urgente":false,)"
                   R"("cosaChiede":"","bozza":""})"),
        5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LoopbackServer server(
        modelServer([&c](const json&) -> testing::Reply { return c.reply; }));
    testing::TempHome home;
    EXPECT_TRUE(platform::Preferences(home.path()).set("modelloLocale", server.base()));
    std::vector<Debt> debts = {debt("Anna", "ci sei?"), debt("Bruno", "e domani?")};
    ReadingOptions options;
    // With a grace of 0.5 s and a budget of 0.3, the slow request is cut 0.8 s after the start.
    options.onDeviceGrace = 0.5;
    auto start = Clock::now();

    // A short budget: the slow answer is cut at budget + grace and the second message, met
    // after the deadline, is not tried.
    const double budget = std::string(c.name) == "too slow" ? 0.3 : 60;
    ReadingRound round = fillModelCache(debts, budget, Settings(), home.path(), options);

    // In the slow case the first request ends past the deadline, so the second is never tried: one
    // failure. The other cases have 60 s, so both messages are tried and both fail.
    const size_t tried = budget < 1 ? 1 : 2;
    EXPECT_EQ(round.read, 0u);
    EXPECT_EQ(round.failed, tried);
    // Every case, the slow one included, ends well before the server's delay would.
    EXPECT_LT(secondsSince(start), 3.0);
    json failed = fileJSON(orlea(home) / "letture-fallite.json");
    ASSERT_TRUE(failed.is_object());
    EXPECT_EQ(failed.size(), tried);
    // On-device failures are keyed "apple|" plus the debt key.
    EXPECT_TRUE(failed.contains("apple|" + debts[0].key()));
    EXPECT_FALSE(fs::exists(orlea(home) / "letture.json"));
  }
}

TEST(ReadingEngines, WithoutALocalModelNothingIsReadOrRecorded) {
  testing::TempHome home;
  // The model list cannot be fetched, so readOnDevice returns at once.
  EXPECT_TRUE(platform::Preferences(home.path()).set("modelloLocale", testing::refusingBase()));
  auto start = Clock::now();
  ReadingRound round = fillModelCache({debt("Anna", "ci sei?")}, 60, Settings(), home.path());
  // Nothing is read or failed, so the debt stays open for a later call.
  EXPECT_EQ(round.read + round.failed, 0u);
  EXPECT_LT(secondsSince(start), 3.0);
  EXPECT_FALSE(fs::exists(orlea(home) / "letture.json"));
  EXPECT_FALSE(fs::exists(orlea(home) / "letture-fallite.json"));
}

TEST(ReadingEngines, ClaudeChosenButMissingReadsWithTheLocalModel) {
  if (systemClaudeInstalled()) GTEST_SKIP() << "Claude Code is installed on this machine";
  testing::LoopbackServer server(modelServer([](const json& request) -> testing::Reply {
    // A message with #GUASTO gets a 500, and any other a valid reading.
    if (userMessage(request).find("#GUASTO") != std::string::npos) return {500, "{}"};
    return {200, completion(R"({"chiedeRisposta":true,"urgente":false,"cosaChiede":"la sala",)"
                            R"("bozza":"La sala B."})")};
  }));
  testing::TempHome home;
  EXPECT_TRUE(platform::Preferences(home.path()).set("modelloLocale", server.base()));
  std::vector<Debt> debts = {debt("Anna", "quale sala?"), debt("Bruno", "#GUASTO")};

  ReadingRound round = fillModelCache(debts, 60, claudeSettings(), home.path());

  // claude was chosen but is not installed, so the engine is apple and its failures are keyed
  // "apple|".
  EXPECT_EQ(round.engine, "apple");
  EXPECT_EQ(ReadingCache::of(home.path()).find(debts[0].key()),
            (Reading{true, false, "la sala", "La sala B."}));
  EXPECT_EQ(fileJSON(orlea(home) / "letture-fallite.json").size(), 1u);
  EXPECT_TRUE(ReadingCache::of(home.path()).failures().contains("apple|" + debts[1].key()));
}

// The reading lock as another process holds it: flock locks belong to an open file, so a second
// open of the same file conflicts with it even within one process.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& path) {
    fs::create_directories(path.parent_path());
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
    // LOCK_NB makes this give up instead of blocking, leaving locked_ false, when someone else
    // already holds the file.
    locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~HeldLock() {
    // Closing the descriptor releases the flock, which lets the next fillModelCache in the test
    // read.
    if (fd_ >= 0) ::close(fd_);
  }
  bool locked() const { return locked_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

TEST(ReadingEngines, ASecondReaderReturnsAtOnceWhileTheLockIsTaken) {
  testing::TempHome home;
  installClaude(home, std::string("echo '") + kGoodClaudeAnswer + "'");
  std::vector<Debt> debts = {debt("Anna", "ci sei?"), debt("Bruno", "e domani?")};
  {
    HeldLock other(orlea(home) / "letture.lock");
    // The test only means something if this descriptor really got the lock.
    ASSERT_TRUE(other.locked());
    auto start = Clock::now();
    ReadingRound round = fillModelCache(debts, 60, claudeSettings(), home.path());
    EXPECT_TRUE(round.busy);
    // kNoWait means no waiting, so the call returns busy within 0.5 s.
    EXPECT_LT(secondsSince(start), 0.5);
    EXPECT_TRUE(claudeCalls(home).empty());
    EXPECT_FALSE(fs::exists(orlea(home) / "letture.json"));
  }
  // The lock was released at the end of the block, so this call reads both debts.
  ReadingRound round = fillModelCache(debts, 60, claudeSettings(), home.path());
  EXPECT_FALSE(round.busy);
  EXPECT_EQ(round.read, 2u);
}

TEST(ReadingEngines, TwoReadersAtOnceReadEachMessageOnce) {
  testing::TempHome home;
  // Runs of 0.4 s keep the first reader inside the lock long enough for the second call.
  installClaude(home, std::string("sleep 0.4\necho '") + kGoodClaudeAnswer + "'");
  std::vector<Debt> debts = {debt("Anna", "uno"), debt("Bruno", "due"), debt("Carla", "tre")};

  std::thread first([&] { fillModelCache(debts, 60, claudeSettings(), home.path()); });
  // Wait until the first reader is inside its first run, and so holds the lock.
  auto start = Clock::now();
  // The script appends to calls before sleeping, so a non-empty file means the first run has begun
  // and the lock is held. The loop polls every 10 ms for up to 5 s.
  while (claudeCalls(home).empty() && secondsSince(start) < 5) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  auto secondStart = Clock::now();
  // The second call comes from another thread of the same process and still finds the lock taken.
  ReadingRound second = fillModelCache(debts, 60, claudeSettings(), home.path());
  const double secondTook = secondsSince(secondStart);
  first.join();

  EXPECT_TRUE(second.busy);
  EXPECT_EQ(second.read, 0u);
  EXPECT_LT(secondTook, 0.3);
  // Three runs in all, one per message, all made by the first reader.
  EXPECT_EQ(claudeCalls(home).size(), 3u);
  EXPECT_EQ(fileJSON(orlea(home) / "letture.json").size(), 3u);
}

}  // namespace
}  // namespace zirta
