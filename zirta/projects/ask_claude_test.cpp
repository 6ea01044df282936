/*
 * Checks askClaude and its parts against real processes and a loopback HTTP server. Quoting and
 * scripts are run through /bin/sh, and the vendor fetches go to testing::LoopbackServer, which
 * records every request. A fixture builds a temporary home holding a Vercel project whose folder
 * name carries shell syntax. A clipboard writer records what is copied, and
 * testing::ClaudeStandIns reports the folder and arguments Claude Code received. Each case swaps
 * PATH, DISPLAY and WAYLAND_DISPLAY through testing::ScopedVariable, which steers askClaude
 * between the terminal and the clipboard.
 */
#include "zirta/projects/ask_claude.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "testing/account_stand_ins.h"
#include "testing/claude_stand_ins.h"
#include "testing/loopback_server.h"
#include "testing/private_keyring.h"
#include "testing/scoped_variable.h"
#include "testing/temp_home.h"
#include "zirta/accounts/token_store.h"
#include "zirta/agent/engines.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/clipboard.h"
#include "zirta/platform/files.h"
#include "zirta/platform/process.h"
#include "zirta/stars/beacon.h"

namespace zirta {
namespace {

using nlohmann::json;

// A fixed moment passed as `now`, so the results do not hang on the machine's clock.
constexpr double kNow = 1'800'000'000;

// Every briefing ends with this request, so the expected texts below append it.
const std::string kClosing =
    "\n\nTrova la causa e proponi la correzione. Prima di cambiare qualcosa dimmi cosa vuoi fare.";

// Each text goes through a real shell as the single argument of printf '%s'. Status 0 and
// identical output prove the quoted form stayed one word and that no substitution, glob or escape
// was acted on.
TEST(ShellQuoted, KeepsEveryTextOneShellWord) {
  const std::string texts[] = {"",           "semplice",        "l'app",  "'",
                               "$(touch x)", "`touch x` $HOME", "a\nb c", "\\'\\\"*?[a]"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    platform::ProcessResult result =
        platform::runProcess("/bin/sh", {"-c", "printf '%s' " + shellQuoted(text)}, 10);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, text);
  }
  // The quote closes the quoted run, is written escaped, and a new run reopens: l'app becomes
  // 'l'\''app'.
  EXPECT_EQ(shellQuoted("l'app"), "'l'\\''app'");
}

// The briefing reaches Claude Code through "$(cat 'file')" inside double quotes, so the whole file
// becomes one argument whatever it holds.
TEST(ClaudeScript, QuotesEveryValueAndRefusesANul) {
  EXPECT_EQ(claudeScript("#!/bin/bash -l", "/home/anna/Documents/l'app", "/opt/claude",
                         "/home/anna/x/vercel.txt"),
            "#!/bin/bash -l\n"
            "cd '/home/anna/Documents/l'\\''app'\n"
            "clear\n"
            "exec '/opt/claude' \"$(cat '/home/anna/x/vercel.txt')\"\n");
  // The length argument keeps the NUL, which a plain C string would end at.
  EXPECT_EQ(claudeScript("#!/bin/bash -l", std::string("/a\0b", 4), "/opt/claude", "/x.txt"),
            std::nullopt);
}

TEST(FetchText, AnswersTheBodyOfAnAuthorisedGetOnlyWithStatus200) {
  testing::LoopbackServer server([](const testing::Request& request) {
    if (request.target == "/ok") return testing::Reply{200, R"([{"text": "ciao"}])"};
    return testing::Reply{403, R"({"error": "forbidden"})"};
  });
  EXPECT_EQ(fetchText(server.root() + "/ok", "tok_1"), json::parse(R"([{"text": "ciao"}])"));
  EXPECT_EQ(fetchText(server.root() + "/no", "tok_1"), std::nullopt);
  // A token holding CR LF gives nothing; the request count below shows that nothing was even sent.
  EXPECT_EQ(fetchText(server.root() + "/ok", "tok\r\nX-Evil: 1"), std::nullopt);
  std::vector<testing::Request> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].headers["authorization"], "Bearer tok_1");
}

// 150 numbered events plus four inserted ones give 154. The payload text after "140" counts as a
// line. The payload that is not an object, the numeric text and the bare string are skipped
// without using up a place. That leaves 151 lines, and the last 60 start at "92".
TEST(DeployLogs, ReadVercelEventsAndNetlifyDeploys) {
  json events = json::array();
  for (int n = 1; n <= 150; ++n)
    events.push_back({{"type", "stdout"}, {"text", std::to_string(n)}});
  events.insert(events.begin() + 140, json{{"payload", {{"text", "dal payload"}}}});
  events.insert(events.begin() + 145, json{{"payload", "non un oggetto"}});
  events.insert(events.begin() + 146, json{{"text", 7}});
  events.insert(events.begin() + 147, json("un testo"));
  std::string last;
  for (int n = 92; n <= 150; ++n) {
    last += std::to_string(n) + "\n";
    if (n == 140) last += "dal payload\n";
  }
  last.pop_back();
  EXPECT_EQ(vercelLog(events), last);
  // An empty array is a valid answer with an empty log, unlike the object on the next line.
  EXPECT_EQ(vercelLog(json::array()), "");
  EXPECT_EQ(vercelLog(json::object()), std::nullopt);

  // A non-string error_message and a non-object summary are each dropped. With neither left, the
  // log is the empty text, not nothing.
  const std::pair<json, std::optional<std::string>> netlify[] = {
      {{{"error_message", "Build failed"}, {"summary", {{"status", "error"}}}},
       "Build failed\n{\"status\":\"error\"}"},
      {{{"error_message", 3}, {"summary", {{"messages", json::array()}}}}, "{\"messages\":[]}"},
      {{{"summary", "testo"}}, ""},
      {json::array(), std::nullopt},
  };
  for (const auto& [answer, log] : netlify) {
    SCOPED_TRACE(answer.dump());
    EXPECT_EQ(netlifyLog(answer), log);
  }
}

// The two vendors' loopback stand-ins: Vercel's events and Netlify's deploy, for the one deploy
// "dpl/../1", and a Netlify that refuses "rotto".
TEST(DeployLog, AsksTheVendorWithTheStoredTokenAndFallsBackToTheItemsError) {
  // The tokens live in the keyring, so without one the test cannot store them.
  const testing::PrivateKeyring& keyring = testing::sharedKeyring();
  if (!keyring.started()) GTEST_SKIP() << keyring.problem();
  json events = json::array();
  for (int n = 1; n <= 150; ++n) events.push_back({{"text", "riga " + std::to_string(n)}});
  testing::LoopbackServer server([&](const testing::Request& request) {
    // The deploy "dpl/../1" must arrive percent-encoded as one segment, dots included, so its
    // "/.." cannot climb the API path.
    const std::string path = testing::targetPath(request.target);
    if (path == "/v3/deployments/dpl%2F%2E%2E%2F1/events")
      return testing::Reply{200, events.dump()};
    if (path == "/api/v1/deploys/dpl%2F%2E%2E%2F1") {
      return testing::Reply{200, R"({"error_message": "Build failed", "summary": {"a": 1}})"};
    }
    // Every other target, including Netlify's "rotto", gets 404, which makes deployLog fall back
    // to the item's "errore".
    return testing::Reply{404, R"({"message": "Not Found"})"};
  });
  ApiHosts hosts = apiHosts(json{{"vercel", server.root()}, {"netlify", server.root()}});
  ASSERT_TRUE(saveToken("vercel", "vercel_token"));
  ASSERT_TRUE(saveToken("netlify", "netlify_token"));

  std::string vercelTail;
  // The last 60 of 150 lines are 91 through 150, with no line feed after the last.
  for (int n = 91; n <= 150; ++n) vercelTail += "riga " + std::to_string(n) + (n < 150 ? "\n" : "");
  const json item = {{"deploy", "dpl/../1"}, {"errore", "errore della voce"}};
  struct Case {
    const char* service;
    json item;
    std::string log;
  };
  // "render" has no API here. An item without "deploy" is never fetched. An empty deploy with a
  // numeric "errore" gives the empty text.
  const Case cases[] = {
      {"vercel", item, vercelTail},
      {"netlify", item, "Build failed\n{\"a\":1}"},
      {"netlify", {{"deploy", "rotto"}, {"errore", "errore della voce"}}, "errore della voce"},
      {"render", item, "errore della voce"},
      {"vercel", {{"errore", "senza deploy"}}, "senza deploy"},
      {"vercel", {{"deploy", ""}, {"errore", 4}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.service) + " " + c.item.dump());
    EXPECT_EQ(deployLog(c.service, c.item, hosts), c.log);
  }
  std::vector<testing::Request> requests = server.requests();
  // Only the Vercel and the two Netlify cases sent requests; the other three asked nothing.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, "/v3/deployments/dpl%2F%2E%2E%2F1/events?limit=200");
  EXPECT_EQ(requests[0].headers["authorization"], "Bearer vercel_token");
  EXPECT_EQ(requests[1].headers["authorization"], "Bearer netlify_token");

  // Once the token is gone, the same Vercel item falls back to its "errore" without a request.
  ASSERT_TRUE(deleteToken("vercel"));
  EXPECT_EQ(deployLog("vercel", item, hosts), "errore della voce");
  // The keyring is shared, so the token is removed to leave no state for other tests.
  ASSERT_TRUE(deleteToken("netlify"));
}

TEST(Briefing, TellsWhatIsWrongItemByItem) {
  // 14000 bytes are cut to 6000. Every byte is "x", so only the length is checked, not which end
  // is kept.
  const std::string longLog(7000 * 2, 'x');
  std::string accented;
  // "è" is two bytes, so the expected 6000 of them (12000 bytes) shows the cut counts characters,
  // not bytes.
  for (int n = 0; n < 7000; ++n) accented += "è";
  std::string accentedCut;
  for (int n = 0; n < 6000; ++n) accentedCut += "è";
  struct Case {
    const char* what;
    json star;
    std::string id;
    std::map<std::string, std::string> logs;  // by item title
    std::string briefing;
  };
  // The order is sito1, sito2 (ok), a warn item with a numeric title and an array state, then
  // sito3 to sito7. The first five troubled items are sito1, sito3, the odd one, sito4 and sito5.
  // The odd one is written "- : " because non-text fields become empty.
  json vercelItems = json::array();
  for (int n = 1; n <= 7; ++n) {
    vercelItems.push_back({{"titolo", "sito" + std::to_string(n)},
                           {"stato", "deploy fallito"},
                           {"luce", n == 2 ? "ok" : "broken"}});
  }
  vercelItems.insert(vercelItems.begin() + 3,
                     json{{"titolo", 5}, {"stato", json::array()}, {"luce", "warn"}});
  // "broken" reads rossa and "warn" gialla. An item whose log is empty gets no log block. A star
  // without "nome" or "riassunto" shows its id and an empty summary.
  const Case cases[] = {
      {"a red status page without troubled items",
       {{"id", "claude"},
        {"nome", "Claude"},
        {"luce", "broken"},
        {"riassunto", "interruzione parziale"},
        {"voci", {{{"titolo", "API"}, {"stato", "ok"}, {"luce", "ok"}}}}},
       "claude",
       {},
       "Su Orlea la stella di Claude è rossa: interruzione parziale.\n\nNon è un problema dei "
       "miei progetti: è la pagina di stato del servizio. Dimmi se devo fare qualcosa o solo "
       "aspettare." +
           kClosing},
      {"a failing GitHub run, its link ending in the run number",
       {{"nome", "GitHub"},
        {"luce", "warn"},
        {"riassunto", "1 repository da guardare"},
        {"voci",
         {{{"titolo", "anna/sito"},
           {"stato", "CI fallita"},
           {"luce", "broken"},
           {"link", "https://github.com/anna/sito/actions/runs/123/"}},
          {{"titolo", "anna/blog"}, {"stato", "in corso"}, {"luce", "warn"}}}}},
       "github",
       {{"anna/sito", "Error: 1 test failed"}},
       "Su Orlea la stella di GitHub è gialla: 1 repository da guardare.\n\n"
       "- anna/sito: CI fallita — https://github.com/anna/sito/actions/runs/123/\n"
       "  Ultime righe del log:\n```\nError: 1 test failed\n```\n"
       "  Per il log completo: gh run view 123 --log-failed\n"
       "- anna/blog: in corso" +
           kClosing},
      {"five troubled items at most, logs cut to 6000 characters, no name or summary",
       {{"luce", "broken"}, {"voci", vercelItems}},
       "vercel",
       {{"sito1", longLog}, {"sito3", accented}, {"sito4", "\xff\xfe ok"}},
       "Su Orlea la stella di vercel è rossa: .\n\n"
       "- sito1: deploy fallito\n  Ultime righe del log:\n```\n" +
           std::string(6000, 'x') +
           "\n```\n"
           "- sito3: deploy fallito\n  Ultime righe del log:\n```\n" +
           accentedCut +
           "\n```\n"
           "- : \n"
           "- sito4: deploy fallito\n  Ultime righe del log:\n```\n\xEF\xBF\xBD\xEF\xBF\xBD "
           "ok\n```\n"
           "- sito5: deploy fallito" +
           kClosing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Items whose title has no entry get the empty log, as deployLog gives for an item without
    // error.
    std::string text = briefing(c.star, c.id, [&](const json& item) {
      auto it = c.logs.find(itemText(item, "titolo"));
      return it == c.logs.end() ? std::string() : it->second;
    });
    EXPECT_EQ(text, c.briefing);
    EXPECT_TRUE(isValidUTF8(text));
  }
}

// "negozio-web" holds the lower-cased "negozio", so Negozio wins over Blog, the first using
// Vercel. The numeric title 7 is ignored.
TEST(StarProject, PrefersTheProjectNamedInATroubledItem) {
  const json constellations = {
      {{"nome", "Blog"}, {"percorso", "/d/Blog"}, {"servizi", {"github", "vercel"}}},
      {{"nome", "Negozio"}, {"percorso", "/d/Negozio"}, {"servizi", {"stripe", "vercel"}}},
      {{"nome", 3}, {"servizi", "vercel"}},
      {{"nome", "Posta"}, {"percorso", "/d/Posta"}, {"servizi", {"resend", "supabase"}}},
  };
  const json troubled = {{{"titolo", "negozio-web"}}, {{"titolo", 7}}};
  EXPECT_EQ(starProject(constellations, "vercel", troubled), constellations[1]);
  EXPECT_EQ(starProject(constellations, "vercel", json::array()), constellations[0]);
  EXPECT_EQ(starProject(constellations, "supabase", troubled), constellations[3]);
  EXPECT_EQ(starProject(constellations, "render", troubled), std::nullopt);
  EXPECT_EQ(starProject(json::object(), "vercel", troubled), std::nullopt);
}

// A home with Claude Code's and the terminal's stand-ins, and a project using Vercel in a
// folder whose name holds a quote, a command substitution, backquotes and a line feed.
class AskClaude : public ::testing::Test {
 protected:
  void SetUp() override {
    // The writer reports success, so askClaude treats the copy as done. The tests then read the
    // text from clipboard_.
    platform::setClipboardWriter([this](const std::string& text) {
      clipboard_ = text;
      return true;
    });
    // vercel.json and Dockerfile give two services, the least a folder needs to count as a
    // project. "altro" also qualifies but uses no Vercel, so it is never chosen.
    home_.write("Documents/" + kProject + "/vercel.json", "{}");
    home_.write("Documents/" + kProject + "/Dockerfile", "FROM debian");
    home_.write("Documents/altro/render.yaml", "");
    home_.write("Documents/altro/Dockerfile", "");
    // The broken item has no "deploy", so its log in the briefing is its "errore" text.
    Beacon vercel{"vercel",
                  "Vercel",
                  Light::kBroken,
                  "1 progetto con un problema",
                  {{{"titolo", "l'app"},
                    {"stato", "deploy fallito"},
                    {"luce", "broken"},
                    {"errore", "Build failed: exit 1"}},
                   {{"titolo", "sito"}, {"stato", "pronto"}, {"luce", "ok"}}}};
    stars_ = json::array({vercel.json()});
  }
  // The writer captures this fixture, so it is dropped before the fixture goes away.
  void TearDown() override { platform::setClipboardWriter(nullptr); }

  std::filesystem::path projectFolder() const { return home_.path() / "Documents" / kProject; }
  // Every file the stand-ins' shell could have made for the command substitutions.
  bool strayFile() const {
    for (const auto& folder : {projectFolder(), home_.path(), home_.path() / "Documents",
                               std::filesystem::current_path()}) {
      if (std::filesystem::exists(folder / "x")) return true;
    }
    return false;
  }
  std::set<std::string> claudeFiles() const {
    std::set<std::string> names;
    std::error_code ec;
    // The error code turns a missing claude folder into an empty set instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(claudeFolder(home_.path()), ec)) {
      names.insert(entry.path().filename());
    }
    return names;
  }

  const std::string kProject = "l'app $(touch x) `touch x`\nnuova";
  const std::string kBriefing =
      "Su Orlea la stella di Vercel è rossa: 1 progetto con un problema.\n\n"
      "- l'app: deploy fallito\n  Ultime righe del log:\n```\nBuild failed: exit 1\n```" +
      kClosing;
  testing::TempHome home_;
  testing::TempHome work_;
  json stars_;
  std::optional<std::string> clipboard_;
};

TEST_F(AskClaude, StartsClaudeCodeInTheProjectFolderWithTheBriefingAsItsOneArgument) {
  testing::ClaudeStandIns standIns(home_.path(), work_.path());
  // The terminal's folder comes first in PATH and a display is set, so askClaude can start a
  // terminal.
  testing::ScopedVariable path("PATH", standIns.terminalFolder().string() + ":/usr/bin:/bin");
  testing::ScopedVariable display("DISPLAY", std::string(":99"));

  EXPECT_EQ(askClaude("vercel", stars_, home_.path(), kNow),
            json({{"ok", true}, {"dove", "terminale"}, {"progetto", kProject}}));
  std::optional<testing::ClaudeRun> run = standIns.awaitClaude();
  ASSERT_TRUE(run) << "Claude Code never started";
  EXPECT_EQ(run->folder, projectFolder().string());
  // The whole briefing, with its quotes and line feeds, arrives as exactly one argument.
  EXPECT_EQ(run->args, std::vector<std::string>{kBriefing});
  EXPECT_FALSE(strayFile());
  EXPECT_EQ(clipboard_, std::nullopt);

  // The script's name carries the star's "nome", Vercel, while the briefing's name carries the id.
  EXPECT_EQ(claudeFiles(),
            (std::set<std::string>{"vercel.txt", "Chiedi a Claude · Vercel.command"}));
  EXPECT_EQ(platform::readFile(claudeFolder(home_.path()) / "vercel.txt"), kBriefing);
  struct stat st {};
  ASSERT_EQ(stat((claudeFolder(home_.path()) / "Chiedi a Claude · Vercel.command").c_str(), &st),
            0);
  // The script must be executable for the terminal to run it.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(AskClaude, PutsTheBriefingOnTheClipboardWhenNoTerminalCanStartClaudeCode) {
  testing::ClaudeStandIns standIns(home_.path(), work_.path());
  testing::TempHome empty;
  struct Case {
    const char* what;
    std::optional<std::string> display;
    std::string path;
  };
  const Case cases[] = {
      {"without a display", std::nullopt, standIns.terminalFolder().string() + ":/usr/bin:/bin"},
      {"without a terminal", ":99", empty.path().string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clipboard_.reset();
    testing::ScopedVariable display("DISPLAY", c.display);
    // WAYLAND_DISPLAY is cleared so that DISPLAY alone decides whether there is a display. The
    // project is still named in the answer even though no terminal is used.
    testing::ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
    testing::ScopedVariable path("PATH", c.path);
    EXPECT_EQ(askClaude("vercel", stars_, home_.path(), kNow),
              json({{"ok", true}, {"dove", "appunti"}, {"progetto", kProject}}));
    EXPECT_EQ(clipboard_, kBriefing);
  }
}

TEST_F(AskClaude, WithoutClaudeCodeTheBriefingOfAnyStarGoesToTheClipboard) {
  // With Claude Code found, askClaude would start a terminal instead of using the clipboard this
  // test checks.
  if (claudeCodePath(home_.path())) GTEST_SKIP() << "Claude Code is installed on this machine";
  // Outside text in the star's id and name never leaves the claude folder.
  json star = {{"id", "../../stelle/x"}, {"nome", std::string("a/b\0c", 5)}, {"luce", "warn"}};
  EXPECT_EQ(askClaude("../../stelle/x", json::array({star}), home_.path(), kNow),
            json({{"ok", true}, {"dove", "appunti"}, {"progetto", nullptr}}));
  const std::string expected =
      std::string("Su Orlea la stella di a/b\0c è gialla: .\n\n", 42) +
      "Non è un problema dei miei progetti: è la pagina di stato del servizio. Dimmi se devo "
      "fare qualcosa o solo aspettare." +
      kClosing;
  EXPECT_EQ(clipboard_, expected);
  EXPECT_EQ(claudeFiles(), std::set<std::string>{"..-..-stelle-x.txt"});
}

TEST_F(AskClaude, AnswersStarNotFoundForAStarMissingFromTheList) {
  const json errore = {{"errore", "Stella non trovata"}};
  // The three cases are an unknown id, a `stars` that is not a list, and an empty id matched
  // against a star without "id". None writes a file or touches the clipboard.
  EXPECT_EQ(askClaude("github", stars_, home_.path(), kNow), errore);
  EXPECT_EQ(askClaude("vercel", json::object(), home_.path(), kNow), errore);
  EXPECT_EQ(askClaude("", json::array({json::object()}), home_.path(), kNow), errore);
  EXPECT_EQ(clipboard_, std::nullopt);
  EXPECT_TRUE(claudeFiles().empty());
}

}  // namespace
}  // namespace zirta
