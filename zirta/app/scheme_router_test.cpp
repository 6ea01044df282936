#include "zirta/app/scheme_router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "testing/fixture_home.h"
#include "testing/loopback_server.h"
#include "testing/private_bus.h"
#include "testing/private_keyring.h"
#include "testing/tar_image.h"
#include "testing/temp_home.h"
#include "testing/test_bundle.h"
#include "testing/unix_listener.h"
#include "zirta/accounts/github_device.h"
#include "zirta/accounts/token_store.h"
#include "zirta/accounts/vendors.h"
#include "zirta/agent/engines.h"
#include "zirta/app/scan_payload.h"
#include "zirta/core/clock.h"
#include "zirta/core/json_text.h"
#include "zirta/core/percent_encoding.h"
#include "zirta/core/stored_lists.h"
#include "zirta/platform/clipboard.h"
#include "zirta/platform/files.h"
#include "zirta/platform/open_uri.h"
#include "zirta/platform/preferences.h"
#include "zirta/platform/server_stand_in.h"
#include "zirta/projects/ask_claude.h"
#include "zirta/silence/silence.h"
#include "zirta/silence/texts.h"
#include "zirta/stars/catalog.h"
#include "zirta/update/code_signature.h"
#include "zirta/update/local_update.h"
#include "zirta/update/release_manifest.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::FixtureHome;

// The page key that SetUp gives the context and that get and post send in the key header.
constexpr const char* kKey = "chiave-di-prova";

// The scene's server on a fixture home whose only source is Messages, with the page's key and a
// main loop that only records what it was handed.
class SchemeRouter : public ::testing::Test {
 protected:
  // Turns off the whatsapp, groups, mail and calls stores so only Messages is read. Also creates
  // the parent folder of the payload's cache file, which the cache tests expect to find written.
  void SetUp() override {
    home_.create(testing::Store::Messages);
    fs::create_directories(zirtaCachePath(home_.path()).parent_path());
    ASSERT_TRUE(store().update(
        {{"whatsapp", false}, {"groups", false}, {"mail", false}, {"calls", false}}));
    context_ = SceneContext::forHome(home_.path());
    context_.pageKey = kKey;
    // An empty open tool, no mail wait and a one-second reading budget keep /api/mail and
    // /api/leggi from launching anything or waiting long.
    context_.mailOpenTool = "";
    context_.mailWait = 0;
    context_.readingBudget = 1;
    // Both tools point at paths in the home that do not exist, so sends and shortcuts fail instead
    // of running the machine's own tools.
    context_.replyTools.osascript = (home_.path() / "no-osascript").string();
    context_.silence.shortcutsTool = (home_.path() / "no-shortcuts").string();
    // Work is only recorded, under a mutex, because the concurrent tests call routes from several
    // threads at once.
    context_.runOnMain = [this](std::function<void()> work, double delay) {
      std::lock_guard lock(mainMutex_);
      onMain_.push_back({std::move(work), delay});
    };
  }

  // A new Preferences on the same home each time, so a test reads what the routes stored.
  platform::Preferences store() const { return platform::Preferences(home_.path()); }

  WebAnswer get(const std::string& path, const std::string& query = "") {
    WebRequest request;
    request.path = path;
    request.query = query;
    request.headers = {{kPageKeyHeader, kKey}};
    return answerScheme(request, context_);
  }
  // post spells the key header in lower case, so every POST test also exercises the
  // case-insensitive header match.
  WebAnswer post(const std::string& path, const std::string& body) {
    WebRequest request;
    request.method = "POST";
    request.path = path;
    request.body = body;
    request.headers = {{"x-orlea-chiave", kKey}};
    return answerScheme(request, context_);
  }
  // The answer's body as JSON, after checking that it is an API answer.
  static json object(const WebAnswer& answer) {
    EXPECT_EQ(answer.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(answer.header("Cache-Control"), "no-store");
    // Parsing does not throw here: a body that is not JSON becomes a discarded value, which fails
    // the comparison that follows.
    return json::parse(answer.body, nullptr, false);
  }
  // Route failures also arrive with status 200, so error objects such as {"errore": ...} pass
  // through api and are compared as bodies.
  json api(const std::string& path, const std::string& query = "") {
    WebAnswer answer = get(path, query);
    EXPECT_EQ(answer.status, 200) << path;
    return object(answer);
  }

  struct MainWork {
    std::function<void()> work;
    double delay;
  };
  // Returns a copy taken under the lock, so the caller can inspect it while other threads may
  // still append.
  std::vector<MainWork> handedToMain() {
    std::lock_guard lock(mainMutex_);
    return onMain_;
  }

  FixtureHome home_;
  SceneContext context_;
  std::mutex mainMutex_;
  std::vector<MainWork> onMain_;
};

// The web folder holds one file of each served type plus an .svg. Beside it sits a file outside
// the folder that some cases try to reach.
TEST_F(SchemeRouter, ServesTheScenesFilesAndNothingOutsideTheirFolder) {
  const fs::path web = home_.path() / "Web";
  home_.write("Web/index.html", "<p>scena</p>");
  home_.write("Web/app.js", "let a;");
  home_.write("Web/stile.css", "p{}");
  home_.write("Web/img/onda.png", "PNG");
  home_.write("Web/img/foto.jpg", "JPG");
  home_.write("Web/stella.svg", "<svg/>");
  home_.write("segreto.txt", "segreto");
  // fuori.html lies inside Web but links to segreto.txt outside it. After canonical resolution it
  // must answer 404.
  fs::create_symlink(home_.path() / "segreto.txt", web / "fuori.html");
  context_.webFolder = web;
  struct Case {
    const char* path;
    int status;
    const char* type;
    const char* body;
  } cases[] = {
      {"", 200, "text/html; charset=utf-8", "<p>scena</p>"},
      {"/", 200, "text/html; charset=utf-8", "<p>scena</p>"},
      {"/index.html", 200, "text/html; charset=utf-8", "<p>scena</p>"},
      {"/app.js", 200, "text/javascript; charset=utf-8", "let a;"},
      {"/stile.css", 200, "text/css", "p{}"},
      {"/img/onda.png", 200, "image/png", "PNG"},
      {"/img/foto.jpg", 200, "image/jpeg", "JPG"},
      {"/img%2Fonda.png", 200, "image/png", "PNG"},
      {"/stella.svg", 200, "application/octet-stream", "<svg/>"},
      {"/../segreto.txt", 404, "text/plain; charset=utf-8", "non trovato"},
      {"/img/../index.html", 404, "text/plain; charset=utf-8", "non trovato"},
      {"/%2E%2E/segreto.txt", 404, "text/plain; charset=utf-8", "non trovato"},
      {"//etc/passwd", 404, "text/plain; charset=utf-8", "non trovato"},
      {"/%2Fetc%2Fpasswd", 404, "text/plain; charset=utf-8", "non trovato"},
      {"/index.html%00.png", 404, "text/plain; charset=utf-8", "non trovato"},
      {"/%zz", 404, "text/plain; charset=utf-8", "non trovato"},
      {"/fuori.html", 404, "text/plain; charset=utf-8", "non trovato"},
      {"/img", 404, "text/plain; charset=utf-8", "non trovato"},
      {"/manca.html", 404, "text/plain; charset=utf-8", "non trovato"},
  };
  // The requests carry no key header, because static answers never check it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WebRequest request;  // static files need no key
    request.path = c.path;
    WebAnswer answer = answerScheme(request, context_);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.header("Content-Type"), c.type);
    EXPECT_EQ(answer.header("Cache-Control"), "no-store");
    EXPECT_EQ(answer.body, c.body);
    // Content-Length must match the body on the 404s as well as on the files.
    EXPECT_EQ(answer.header("Content-Length"), std::to_string(answer.body.size()));
  }
  // With no web folder even "/" is not found.
  context_.webFolder.reset();
  EXPECT_EQ(answerScheme({.path = "/"}, context_).status, 404);
}

// Each case sends a "tieni" action for key "k" with different headers and context key. Only the
// three 200 cases should reach the route.
TEST_F(SchemeRouter, AdmitsOnlyCallsCarryingThePagesKey) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string contextKey;
    int status;
  } cases[] = {
      {"no key", {}, kKey, 403},
      {"another key", {{kPageKeyHeader, "chiave-di-prov"}}, kKey, 403},
      {"the key under another header", {{"X-Chiave", kKey}}, kKey, 403},
      {"no key in the context", {{kPageKeyHeader, ""}}, "", 403},
      {"the key", {{kPageKeyHeader, kKey}}, kKey, 200},
      {"the key, header in lower case", {{"x-orlea-chiave", kKey}}, kKey, 200},
      {"the key twice", {{kPageKeyHeader, kKey}, {"x-orlea-chiave", kKey}}, kKey, 200},
      {"the key, then another", {{kPageKeyHeader, kKey}, {kPageKeyHeader, "x"}}, kKey, 403},
      {"another key, then the key", {{"x-orlea-chiave", "x"}, {kPageKeyHeader, kKey}}, kKey, 403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The context key changes per case, so "no key in the context" pairs an empty context key with
    // an empty header value.
    context_.pageKey = c.contextKey;
    WebAnswer answer = answerScheme(
        {.path = "/api/azione", .query = "tipo=tieni&key=k", .headers = c.headers}, context_);
    EXPECT_EQ(answer.status, c.status);
    if (c.status == 403) {
      EXPECT_EQ(object(answer), (json{{"errore", "richiesta non ammessa"}}));
    }
  }
  // The kept list ends as one "k": the refused calls stored nothing, and the three admitted keeps
  // of the same key left a single entry.
  EXPECT_EQ(storedList(store(), kKeptKey), std::vector<std::string>{"k"});
}

// Each of these misses the exact table: the bare prefix, a trailing slash, upper case and a
// percent-encoded letter.
TEST_F(SchemeRouter, AnUnknownApiPathIsNotFound) {
  for (const char* path : {"/api/", "/api/nulla", "/api/zirta/", "/api/ZIRTA", "/api/%7Airta"}) {
    SCOPED_TRACE(path);
    WebAnswer answer = get(path);
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(object(answer), (json{{"error", "non trovato"}}));
  }
}

// The steps dismiss a then b, restore a, keep c and release c. An unknown or missing action type
// answers an error with status 200 and leaves both lists as they were.
TEST_F(SchemeRouter, ActionsChangeTheStoredListsAndHandOpeningToTheMainLoop) {
  struct Step {
    const char* query;
    json answer;
    std::vector<std::string> dismissed;
    std::vector<std::string> kept;
  } steps[] = {
      {"tipo=lascia&key=a", {{"ok", true}}, {"a"}, {}},
      {"tipo=lascia&key=b", {{"ok", true}}, {"a", "b"}, {}},
      {"tipo=riprendi&key=a", {{"ok", true}}, {"b"}, {}},
      {"tipo=tieni&key=c", {{"ok", true}}, {"b"}, {"c"}},
      {"tipo=molla&key=c", {{"ok", true}}, {"b"}, {}},
      {"tipo=dimentica&key=b", {{"error", "azione sconosciuta"}}, {"b"}, {}},
      {"key=b", {{"error", "azione sconosciuta"}}, {"b"}, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.query);
    EXPECT_EQ(api("/api/azione", s.query), s.answer);
    EXPECT_EQ(storedList(store(), kDismissedKey), s.dismissed);
    EXPECT_EQ(storedList(store(), kKeptKey), s.kept);
  }
  // None of the list actions hand anything to the main loop.
  EXPECT_TRUE(handedToMain().empty());
  // "apri" answers before the opening runs: it only reaches the main loop.
  EXPECT_EQ(api("/api/azione", "tipo=apri&canale=Messaggi&handle=%2B393331234567"),
            (json{{"ok", true}}));
  // "apri" hands its work to the main loop exactly once, with a delay of 0.
  auto work = handedToMain();
  ASSERT_EQ(work.size(), 1u);
  EXPECT_EQ(work[0].delay, 0);
}

// Eight threads each dismiss ten distinct keys, 8 × 10 = 80, so the set proves that no concurrent
// write to the store was lost.
TEST_F(SchemeRouter, ManyDismissalsAtOnceAreAllKept) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 10; ++i) {
        get("/api/azione", "tipo=lascia&key=" + std::to_string(t) + "-" + std::to_string(i));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(storedSet(store(), kDismissedKey).size(), 80u);
}

// A fresh scan answers one conversation without "daCache" and writes the same JSON to the cache
// file.
TEST_F(SchemeRouter, ZirtaAnswersTheCachedPayloadOnlyWhenAskedAndUsable) {
  home_.addChat("+393331234567", {{.text = "Ci sei?", .date = nowSeconds() - 7200}});
  json fresh = api("/api/zirta");
  ASSERT_EQ(fresh["elenco"].size(), 1u);
  EXPECT_FALSE(fresh.contains("daCache"));
  auto file = platform::readFile(zirtaCachePath(home_.path()));
  ASSERT_TRUE(file);
  EXPECT_EQ(parseJSON(*file), fresh);

  // The cached answer is the file's payload, sent as text of a known length.
  WebAnswer cached = get("/api/zirta", "cache=1");
  EXPECT_EQ(cached.header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(cached.header("Content-Length"), std::to_string(cached.body.size()));
  json expected = fresh;
  expected["daCache"] = true;
  // "ore" and "eta" are dropped from both sides before comparing. Everything else must equal the
  // fresh payload plus "daCache": true.
  expected["elenco"][0].erase("ore");
  expected["elenco"][0].erase("eta");
  json answered = object(cached);
  answered["elenco"][0].erase("ore");
  answered["elenco"][0].erase("eta");
  EXPECT_EQ(answered, expected);

  // The first "cache" wins; only "1" asks for the cache.
  EXPECT_EQ(api("/api/zirta", "cache=1&cache=0")["daCache"], true);
  // Only the exact value "1" asks for the cache, so "true" and a first "0" both trigger a fresh
  // scan.
  EXPECT_FALSE(api("/api/zirta", "cache=true").contains("daCache"));
  EXPECT_FALSE(api("/api/zirta", "cache=0&cache=1").contains("daCache"));

  // An unusable file is replaced by a fresh scan, which rewrites it.
  home_.write(".cache/orlea-zirta/zirta.json", "{\"salvata\": \"ieri\"}");
  // Asking for the cache then falls back to a scan, and the scan rewrites the file with its own
  // answer.
  json again = api("/api/zirta", "cache=1");
  EXPECT_FALSE(again.contains("daCache"));
  EXPECT_EQ(parseJSON(platform::readFile(zirtaCachePath(home_.path())).value_or("")), again);
}

TEST_F(SchemeRouter, ASentReplyDismissesItsConversationOnlyWhenNothingIsLeftToDo) {
  const fs::path osascript = home_.path() / "osascript";
  home_.write("osascript", "#!/bin/sh\nexit 0\n");
  fs::permissions(osascript, fs::perms::owner_all, fs::perm_options::add);
  struct Case {
    const char* name;
    std::string body;
    std::string osascript;
    bool dismissed;
  } cases[] = {
      {"sent", "canale=Messaggi&handle=%2B393331234567&testo=Ciao&key=k1", osascript, true},
      {"sent without key", "canale=Messaggi&handle=%2B393331234567&testo=Ciao", osascript, false},
      {"empty text", "canale=Messaggi&handle=%2B393331234567&testo=&key=k2", osascript, false},
      {"failed", "canale=Messaggi&handle=%2B393331234567&testo=Ciao&key=k3",
       (home_.path() / "manca").string(), false},
      {"left in WhatsApp's field", "canale=WhatsApp&handle=393331234567&testo=Ciao&key=k4",
       osascript, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The dismissed list is emptied before each case, so the expected count of 0 or 1 belongs to
    // that case alone.
    ASSERT_TRUE(store().remove(kDismissedKey));
    context_.replyTools.osascript = c.osascript;
    // The form travels in a POST body, which apiAnswer adds to the parameters.
    WebAnswer answer = post("/api/invia", c.body);
    json sent = object(answer);
    if (c.dismissed) {
      EXPECT_EQ(sent, (json{{"ok", true}, {"dove", "Messaggi"}}));
    }
    EXPECT_EQ(storedList(store(), kDismissedKey).size(), c.dismissed ? 1u : 0u);
  }
}

TEST_F(SchemeRouter, SettingsApplyABodyObjectAndIgnoreAnythingElse) {
  // The "deep" body is 100 000 open brackets followed by 100 000 closing ones, sent unencoded. It
  // must be ignored without failing the request.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    const char* name;
    std::string body;
    int evening;
  } cases[] = {
      {"an object", "body=%7B%22oraSera%22%3A%2220%3A15%22%7D", 1215},
      {"not JSON", "body=%7Boops", 1215},
      {"an array", "body=%5B1%5D", 1215},
      {"nested 100 000 deep", "body=" + deep, 1215},
      {"another object", "body=%7B%22oraSera%22%3A%2218%3A30%22%2C%22x%22%3A1%7D", 1110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json settings = object(post("/api/settings", c.body));
    // The settings answer always holds 24 keys, whether the body was applied or ignored.
    EXPECT_EQ(settings.size(), 24u);
    // Evening is stored in minutes: "20:15" is 20 × 60 + 15 = 1215 and "18:30" is 18 × 60 + 30 =
    // 1110. Bodies that are not an object leave 1215 in place.
    EXPECT_EQ(Settings::current(store()).evening, c.evening);
    EXPECT_EQ(settings["oraSera"], c.evening == 1215 ? "20:15" : "18:30");
  }
  // A plain GET with no body answers the same full object.
  EXPECT_EQ(api("/api/settings").size(), 24u);
}

TEST_F(SchemeRouter, SkyFollowsStarsSetsItsRulesClampedAndTellsWhatItCouldNotDo) {
  // The sky's state before anything is set: nothing followed, no pages, the default rules and no
  // components.
  const json empty = {{"seguite", json::array()},
                      {"pagine", json::array()},
                      {"regole", {{"soglia", 1}, {"ripresa", 0}, {"avvisaGuardare", false}}},
                      {"componenti", json::object()}};
  EXPECT_EQ(api("/api/cielo"), empty);
  struct Case {
    const char* name;
    std::string query;
    std::string body;
    json expected;  // the keys checked
  } cases[] = {
      {"follow",
       "segui=Claude",
       "",
       {{"esito", "Seguo Claude: ti avviso a ogni cambio di luce finché torna a funzionare."},
        {"seguite", {"claude"}}}},
      {"a star not in the sky",
       "segui=nessuna",
       "",
       {{"errore", "nessuna stella del cielo si chiama «nessuna»: zirta --stelle le elenca"},
        {"seguite", {"claude"}}}},
      {"leave it",
       "segui=claude&on=0",
       "",
       {{"esito", "Non seguo più Claude."}, {"seguite", json::array()}}},
      {"rules beyond their bounds",
       "",
       R"({"soglia": 9, "ripresa": 0, "avvisaGuardare": true})",
       {{"regole", {{"soglia", 5}, {"ripresa", 0}, {"avvisaGuardare", true}}}}},
      {"rules below them, and odd values",
       "",
       R"({"soglia": 0.2, "ripresa": 2.6, "avvisaGuardare": "no"})",
       {{"regole", {{"soglia", 1}, {"ripresa", 3}, {"avvisaGuardare", true}}}}},
      {"components",
       "",
       R"({"componenti": {"github": ["API", 3, "API"], "claude": []}})",
       {{"componenti", {{"github", {"API"}}}}}},
      {"a page over plain http",
       "aggiungi=http%3A%2F%2Fstatus.example.com",
       "",
       {{"errore", "serve un indirizzo https: una pagina di stato non si legge in chiaro"},
        {"pagine", json::array()}}},
      {"no such page",
       "togli=pagina-x",
       "",
       {{"errore",
         "nessuna pagina aggiunta si chiama «pagina-x»: indica il suo id, il suo nome o il suo "
         "indirizzo"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json answer =
        c.body.empty()
            ? api("/api/cielo", c.query)
            : object(post("/api/cielo", "body=" + percentEncodedLettersAndDigits(c.body)));
    // Only the keys listed in `expected` are compared, so the rest of the sky's answer may vary.
    for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(answer[key], value) << key;
  }
  // The stored rules keep the last clamped values. soglia 0.2 became 1 and ripresa 2.6 became 3,
  // and the later cases left them unchanged.
  EXPECT_EQ(*store().get("stelleSoglia"), 1);
  EXPECT_EQ(*store().get("stelleRipresa"), 3);
}

// The "not a boolean" case leaves signal at the false set just before, and the case with a scene
// setting leaves it there too.
TEST_F(SchemeRouter, ExtensionsAnswerTheStoresOwnSwitchesAndLeaveTheSettingsKeysAlone) {
  // Beside the local model's keys and the engines, which the route also answers.
  EXPECT_EQ(api("/api/estensioni")["signal"], true);
  const bool whatsapp = Settings::current(store()).whatsapp;
  struct Case {
    const char* name;
    std::string body;
    bool signal;
  } cases[] = {
      {"off", "body=%7B%22signal%22%3Afalse%7D", false},
      {"not a boolean", "body=%7B%22signal%22%3A1%7D", false},
      {"a setting of the scene", "body=%7B%22whatsapp%22%3Afalse%7D", false},
      {"on", "body=%7B%22signal%22%3Atrue%7D", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(object(post("/api/estensioni", c.body))["signal"], c.signal);
    EXPECT_EQ(Settings::current(store()).signal, c.signal);
  }
  // A scene setting sent to /api/estensioni leaves the stored whatsapp switch as it was.
  EXPECT_EQ(Settings::current(store()).whatsapp, whatsapp);
  // The extensions' own switch does not appear among the settings keys.
  EXPECT_FALSE(api("/api/settings").contains("signal"));
}

// Four threads flip four different switches five times each. All four end true, so concurrent
// settings writes keep each other's keys.
TEST_F(SchemeRouter, SwitchesFlippedAtOnceAreAllKept) {
  const char* bodies[] = {"body=%7B%22whatsapp%22%3Atrue%7D", "body=%7B%22gruppi%22%3Atrue%7D",
                          "body=%7B%22email%22%3Atrue%7D", "body=%7B%22chiamate%22%3Atrue%7D"};
  std::vector<std::thread> threads;
  for (const char* body : bodies) {
    threads.emplace_back([this, body] {
      for (int i = 0; i < 5; ++i) post("/api/settings", body);
    });
  }
  for (auto& thread : threads) thread.join();
  const Settings settings = Settings::current(store());
  EXPECT_TRUE(settings.whatsapp && settings.groups && settings.mail && settings.calls);
}

TEST_F(SchemeRouter, DesktopNamesTheServerFoundAndWhetherItsDoNotDisturbSwitches) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  testing::ScopedBusAddress use(bus.address());
  auto answer = [](const char* desktop, const char* server, bool switches, bool modeMissing,
                   bool wavesShown) {
    return json{
        {"conScorciatoie", false}, {"desktop", desktop},          {"server", server},
        {"commutabile", switches}, {"modoMancante", modeMissing}, {"ondeVisibili", wavesShown}};
  };
  struct Case {
    const char* server;  // null: none runs
    json expected;
  } cases[] = {
      {nullptr, answer("non supportato", "", false, false, false)},
      {"gnome-shell", answer("GNOME", "gnome-shell", true, false, true)},
      {"dunst", answer("dunst", "dunst", true, false, false)},
      {"mako", answer("mako", "mako", false, true, false)},
      {"Notification Daemon", answer("non supportato", "Notification Daemon", false, false, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server ? c.server : "no server");
    std::unique_ptr<platform::ServerStandIn> server;
    if (c.server) {
      server = platform::ServerStandIn::own(bus.address(), {.serverName = c.server});
      ASSERT_TRUE(server);
    }
    EXPECT_EQ(api("/api/desktop"), c.expected);
  }
}

TEST_F(SchemeRouter, SilenceAnswersItsStateAndSuspendsForAnHour) {
  // A session of its own, where no notification server runs.
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  testing::ScopedBusAddress use(bus.address());
  // On a bus with no notification server the state shows the default hours and no suspension.
  json state = api("/api/silenzio");
  EXPECT_EQ(state, (json{{"scorciatoie", false},
                         {"voluto", false},
                         {"acceso", false},
                         {"nonDisturbare", nullptr},
                         {"dalle", "09:00"},
                         {"alle", "18:30"},
                         {"sospesoFino", nullptr}}));
  const double before = nowSeconds();
  json suspended = api("/api/silenzio", "azione=sospendi");
  EXPECT_EQ(suspended["esito"], silence_texts::kSilenceOffStatus);
  ASSERT_TRUE(suspended["sospesoFino"].is_number());
  // Suspending sets "sospesoFino" about 3600 seconds after the call, within 5.
  EXPECT_NEAR(suspended["sospesoFino"].get<double>(), before + 3600, 5);
  json resumed = api("/api/silenzio", "azione=riprendi");
  EXPECT_EQ(resumed["sospesoFino"], nullptr);
  EXPECT_TRUE(resumed.contains("esito"));
  // "prepara" reports "file" as 0 here, with no shortcuts tool available.
  EXPECT_EQ(api("/api/silenzio", "azione=prepara")["file"], 0);
  // Stored times are shown as stored: an evening of 1440 lasts to midnight.
  ASSERT_TRUE(store().update({{"evening", 1440}, {"morning", -60}}));
  state = api("/api/silenzio");
  EXPECT_EQ(state["alle"], "24:00");
  EXPECT_EQ(state["dalle"], "-1:00");
}

TEST_F(SchemeRouter, TheTestNotificationSaysWhereItWent) {
  // Sends alerts to the destination named in preferences, whose socket the listener below opens in
  // the home.
  ASSERT_TRUE(store().set("alerts", "trelvo"));
  testing::UnixListener trelvo(trelvoSocketPath(home_.path()));
  EXPECT_EQ(api("/api/prova"), (json{{"dove", "Trelvo"}}));
  // Waits for the single message the route wrote to the socket.
  auto received = trelvo.waitFor(1, 5);
  ASSERT_EQ(received.size(), 1u);
  json message = json::parse(received[0], nullptr, false);
  EXPECT_EQ(message["payload"]["arguments"]["title"], "Niente da leggere che chieda una risposta");
  EXPECT_EQ(message["payload"]["arguments"]["message"], "La spiaggia è pulita.");
}

TEST_F(SchemeRouter, TheWeekMailAndReadingRoutesAnswerTheirForms) {
  json week = api("/api/settimana");
  // A home with no history answers all four week counts as 0.
  EXPECT_EQ(week, (json{{"arrivati", 0}, {"nelSilenzio", 0}, {"onde", 0}, {"minuti", 0}}));
  home_.addChat("+393331234567", {{.text = "Ci sei?", .date = nowSeconds() - 7200}});
  for (const char* path : {"/api/mail", "/api/leggi"}) {
    SCOPED_TRACE(path);
    json payload = api(path);
    EXPECT_EQ(payload["elenco"].size(), 1u);
    EXPECT_TRUE(payload.contains("firma"));
  }
  // With no agent available, rewriting answers an error object, still with status 200.
  EXPECT_EQ(
      api("/api/riscrivi", "originale=Ci+sei%3F&chi=Anna"),
      (json{{"errore",
             "Nessun agente disponibile: attiva Apple Intelligence o installa Claude Code"}}));
}

// Every store with where it was looked for and what was found; the page marks each one by it.
TEST_F(SchemeRouter, TheStoresSayWhatWasFoundAndWhatToDo) {
  home_.addChat("+393331234567", {{.text = "Ci sei?", .date = nowSeconds() - 7200}});
  // A file of 4096 zero bytes where that store's database is expected makes it found but not a
  // database.
  home_.write("Library/Group Containers/group.net.whatsapp.WhatsApp.shared/ChatStorage.sqlite",
              std::string(4096, '\0'));
  ASSERT_TRUE(store().update({{"whatsapp", true}, {"groups", true}, {"mail", true}}));
  json answer = api("/api/fonti");
  EXPECT_EQ(answer["leggibili"], 1);
  // Only Messages was readable, and every store except the two of calls is switched on.
  EXPECT_EQ(answer["accese"], answer["fonti"].size() - 2);  // the two stores of calls are off
  auto of = [&](const char* id) {
    for (const json& store : answer["fonti"]) {
      if (store["id"] == id) return store;
    }
    ADD_FAILURE() << "no store " << id;
    return json::object();
  };
  json messages = of("messaggi");
  EXPECT_EQ(messages["stato"], "letta");
  EXPECT_EQ(messages["conversazioni"], 1);
  EXPECT_EQ(messages["interruttori"], json::array({"messaggi"}));
  EXPECT_EQ(messages["percorso"], home_.dbPath(testing::Store::Messages).string());
  EXPECT_EQ(messages["consiglio"], "");
  json whatsapp = of("whatsapp");
  EXPECT_EQ(whatsapp["stato"], "nonDatabase");
  EXPECT_EQ(whatsapp["interruttori"], json::array({"whatsapp", "gruppi"}));
  EXPECT_EQ(whatsapp["problema"], "ChatStorage.sqlite: non è un database");
  EXPECT_TRUE(whatsapp["consiglio"].get<std::string>().starts_with("Il file non è un database"));
  EXPECT_EQ(of("email")["stato"], "assente");
  EXPECT_EQ(of("email")["percorso"], nullptr);
  EXPECT_EQ(of("chiamate")["stato"], "spenta");
  EXPECT_EQ(of("chiamate")["accesa"], false);
}

// The local model's address is set from the scene, loopback only; once a server answers there,
// the engines say so and the readings arrive.
TEST_F(SchemeRouter, TheLocalModelIsSetFromTheSceneAndThenReads) {
  // The loopback server answers the model list at /v1/models. Any other request gets a completion
  // whose message content is the reading JSON.
  testing::LoopbackServer server([](const testing::Request& r) -> testing::Reply {
    if (r.target == "/v1/models") return {200, R"({"data":[{"id":"gemma-3"}]})"};
    json reading = {{"chiedeRisposta", true},
                    {"urgente", false},
                    {"cosaChiede", "se ci sei"},
                    {"bozza", "Sì, ci sono."}};
    return {200,
            json{{"choices", json::array({{{"message", {{"content", reading.dump()}}}}})}}.dump()};
  });
  // The stored address is the starting point. The engines report no local model before the test
  // server's address replaces it.
  ASSERT_TRUE(store().set("modelloLocale", "http://127.0.0.1:9/v1"));
  json before = api("/api/estensioni");
  EXPECT_EQ(before["motori"]["apple"], false);
  EXPECT_EQ(before["modelloLocaleNome"], "");
  const struct {
    json value;
    std::string kept;
  } cases[] = {
      {"https://example.org/v1", "http://127.0.0.1:9/v1"},  // off the machine: refused
      {42, "http://127.0.0.1:9/v1"},
      {server.root() + "/v1", server.root() + "/v1"},
  };
  // An address off the machine and a non-string value both leave the stored address as it was.
  // Only the loopback server's address is taken.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    json body = {{"modelloLocale", c.value}};
    json answer = api("/api/estensioni", "body=" + percentEncodedLettersAndDigits(body.dump()));
    EXPECT_EQ(answer["modelloLocale"], c.kept);
  }
  json after = api("/api/estensioni");
  // Once a server answers at the stored address, that engine is reported available and in use, and
  // the settings say so too.
  EXPECT_EQ(after["motori"]["apple"], true);
  EXPECT_EQ(after["motori"]["inUso"], "apple");
  EXPECT_EQ(api("/api/settings")["apple"], true);

  home_.addChat("+393331234567", {{.text = "Ci sei?", .date = nowSeconds() - 7200}});
  json read = api("/api/leggi");
  ASSERT_EQ(read["elenco"].size(), 1u);
  // The draft in the reading comes from the loopback server's reply.
  EXPECT_EQ(read["elenco"][0]["bozza"], "Sì, ci sono.");
  // An empty text puts the default back.
  json reset = api(
      "/api/estensioni",
      "body=" + percentEncodedLettersAndDigits(R"({"modelloLocale":"","modelloLocaleNome":""})"));
  EXPECT_EQ(reset["modelloLocale"], "http://127.0.0.1:11434/v1");
  EXPECT_FALSE(store().get("modelloLocale").has_value());
}

// A default browser and text viewer in this test's own XDG folders whose command records the
// address it is handed: only http and https addresses may reach it.
TEST_F(SchemeRouter, OpensOnlyWebAddressesWithTheDefaultBrowser) {
  if (!platform::hasDisplay()) GTEST_SKIP() << "no display";
  const fs::path record = home_.path() / "aperti.txt";
  home_.write("bin/browser", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n");
  fs::permissions(home_.path() / "bin/browser", fs::perms::owner_all, fs::perm_options::add);
  home_.write("share/applications/prova.desktop",
              "[Desktop Entry]\nType=Application\nName=Prova\nExec=" +
                  (home_.path() / "bin/browser").string() +
                  " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;text/plain;\n");
  home_.write("config/mimeapps.list",
              "[Default Applications]\nx-scheme-handler/http=prova.desktop\n"
              "x-scheme-handler/https=prova.desktop\ntext/plain=prova.desktop\n");
  home_.write("nota.txt", "testo");
  // GIO reads these once, at its first use in this process.
  setenv("XDG_DATA_HOME", (home_.path() / "share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home_.path() / "config").c_str(), 1);
  const std::string file = "file://" + (home_.path() / "nota.txt").string();
  // The javascript:, file: and app addresses must be refused. Only the http and https ones may
  // reach the browser.
  for (const std::string& url :
       {std::string("javascript:alert(1)"), file, std::string("orlea://app/"),
        std::string("http://127.0.0.1:9/uno"), std::string("https://example.org/due?x=1")}) {
    SCOPED_TRACE(url);
    // /api/apri answers an empty object whether it opened the address or refused it.
    EXPECT_EQ(api("/api/apri", "url=" + percentEncodedLettersAndDigits(url)), json::object());
  }
  // /api/accesso also answers an empty object.
  EXPECT_EQ(api("/api/accesso"), json::object());
  std::string opened;
  // Polls for up to 100 × 100 ms until the record holds two lines, since opening is asynchronous.
  for (int i = 0; i < 100 && std::count(opened.begin(), opened.end(), '\n') < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    opened = platform::readFile(record).value_or("");
  }
  // Anything opened wrongly would have been launched before the later web addresses.
  EXPECT_EQ(opened, "http://127.0.0.1:9/uno\nhttps://example.org/due?x=1\n");
}

TEST_F(SchemeRouter, StarsAreRecomputedOnlyWhenForceIsOne) {
  // The feed answers every request with the same status, so each request it logs is one
  // computation of the stars.
  testing::LoopbackServer feed([](const testing::Request&) {
    return testing::Reply{200, R"({"status":{"indicator":"none"}})"};
  });
  ASSERT_TRUE(
      store().update({{"hiddenStars", json::array()}, {"stelleFonti", {{"claude", feed.root()}}}}));
  StarContext stars = context_.stars->context();
  // Without the gh and vercel parts the sky holds only the star fed by the loopback server.
  stars.gh.reset();
  stars.vercel.reset();
  context_.stars = std::make_shared<StarMemory>(stars);
  const json first = api("/api/stelle");
  ASSERT_EQ(first["stelle"].size(), 1u);
  EXPECT_EQ(first["stelle"][0]["id"], "claude");
  EXPECT_EQ(first["stelle"][0]["luce"], "ok");
  struct Case {
    const char* query;
    size_t computations;
  } cases[] = {{"", 1}, {"force=true", 1}, {"force=0&force=1", 1}, {"force=1", 2}, {"force=1", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(api("/api/stelle", c.query), first);
    EXPECT_EQ(feed.requests().size(), c.computations);
  }
}

TEST_F(SchemeRouter, TheCatalogTellsOfEveryServiceWhatTheUserSees) {
  // An enabled plug-in in this settings file names a service that the catalog then reports as
  // connected.
  home_.write(".claude/settings.json", R"({"enabledPlugins": {"supabase@ufficiale": true}})");
  ASSERT_TRUE(store().update({{"extraStars", {"sentry"}}, {"hiddenStars", {"supabase"}}}));
  const json services = api("/api/catalogo")["servizi"];
  ASSERT_EQ(services.size(), catalog().size());
  std::map<std::string, json> byId;
  for (const json& s : services) {
    // Every service entry carries exactly 8 keys, and the answer keeps the catalog's order.
    EXPECT_EQ(s.size(), 8u);
    byId[s.value("id", "")] = s;
  }
  EXPECT_EQ(services[0]["id"], catalog()[0].id);
  struct Case {
    const char* id;
    bool visible, connected, status, connectable;
  } cases[] = {
      {"claude", true, true, true, false},    // always shown, always connected
      {"sentry", true, false, true, true},    // asked for
      {"supabase", false, true, true, true},  // named by a plug-in, but hidden
      {"stripe", false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const json& s = byId[c.id];
    EXPECT_EQ(s["visibile"], c.visible);
    EXPECT_EQ(s["collegato"], c.connected);
    EXPECT_EQ(s["stato"], c.status);
    EXPECT_EQ(s["account"], false);
    EXPECT_EQ(s["collegabile"], c.connectable);
    EXPECT_TRUE(s["nome"].is_string() && s["cat"].is_string());
  }
}

TEST_F(SchemeRouter, ConstellationsAreHiddenAndShownBeforeTheyAreListed) {
  // A project folder holding these two files forms one constellation with two services.
  home_.write("Documents/sito/vercel.json", "{}");
  home_.write("Documents/sito/Dockerfile", "");
  auto hidden = [this] {
    const json list = api("/api/costellazioni")["costellazioni"];
    EXPECT_EQ(list.size(), 1u);
    return list.empty() ? json() : list[0]["nascosta"];
  };
  // "force=1" rescans, so the constellation is found before the hide steps.
  const json first = api("/api/costellazioni", "force=1")["costellazioni"];
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]["nome"], "sito");
  EXPECT_EQ(first[0]["servizi"], json::array({"docker", "vercel"}));
  struct Step {
    const char* query;
    bool hidden;
  } steps[] = {{"nascondi=sito&on=1", true},
               {"nascondi=sito&on=1", true},
               {"nascondi=sito&on=true", false},
               {"nascondi=altro&on=1", false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.query);
    api("/api/costellazioni", step.query);
    EXPECT_EQ(hidden(), step.hidden);
  }
  // The stored hidden list ends with only the name that matched no constellation.
  EXPECT_EQ(storedList(store(), kHiddenConstellationsKey), std::vector<std::string>{"altro"});
}

TEST_F(SchemeRouter, TheHistoryKeepsEachStoredListOfStarsAndTellsItsIncidents) {
  auto star = [](Light light) {
    Beacon b;
    b.id = "vercel";
    b.name = "Vercel";
    b.light = light;
    return b;
  };
  // With no star file yet, both lists are empty.
  EXPECT_EQ(api("/api/storia"), (json{{"storia", json::array()}, {"problemi", json::array()}}));
  const double now = nowSeconds();
  // Stored five minutes apart the stars leave one snapshot, a quarter of an hour apart two.
  saveStarsCache({star(Light::kWarn)}, home_.path(), now - 1800);
  saveStarsCache({star(Light::kOk)}, home_.path(), now - 1500);
  saveStarsCache({star(Light::kBroken)}, home_.path(), now - 900);
  saveStarsCache({star(Light::kOk)}, home_.path(), now);
  // The ok snapshot stored 300 s after the first is not kept. The incident spans from the first
  // snapshot to the last, with the worst light, broken.
  const json history = {{{"s", {{"vercel", "warn"}}}, {"t", now - 1800}},
                        {{"s", {{"vercel", "broken"}}}, {"t", now - 900}},
                        {{"s", {{"vercel", "ok"}}}, {"t", now}}};
  EXPECT_EQ(api("/api/storia"),
            (json{{"storia", history},
                  {"problemi",
                   {{{"id", "vercel"}, {"da", now - 1800}, {"a", now}, {"luce", "broken"}}}}}));
}

// Asking Claude reads the star file as the stars were stored: a star it does not hold, or any
// star once the file is half an hour old, is not found.
TEST_F(SchemeRouter, ClaudeIsAskedAboutAStarOfTheStarFile) {
  if (claudeCodePath(home_.path())) GTEST_SKIP() << "Claude Code is installed on this machine";
  std::optional<std::string> clipboard;
  // The clipboard writer is replaced so the test can capture the briefing, and it is restored at
  // the end.
  platform::setClipboardWriter([&](const std::string& text) {
    clipboard = text;
    return true;
  });
  Beacon github{"github",
                "GitHub",
                Light::kBroken,
                "1 repository con un problema",
                {{{"titolo", "anna/sito"},
                  {"stato", "CI fallita"},
                  {"luce", "broken"},
                  {"link", "https://github.com/anna/sito/actions/runs/42"}}}};
  const json notFound = {{"errore", "Stella non trovata"}};
  // Stored 31 minutes ago, the file is too old, so even a star it holds is not found.
  saveStarsCache({github}, home_.path(), nowSeconds() - 31 * 60);
  EXPECT_EQ(api("/api/claude", "id=github"), notFound);
  saveStarsCache({github}, home_.path(), nowSeconds());
  EXPECT_EQ(api("/api/claude", "id=vercel"), notFound);
  EXPECT_EQ(api("/api/claude"), notFound);
  // No failed request copied anything.
  EXPECT_EQ(clipboard, std::nullopt);

  EXPECT_EQ(api("/api/claude", "id=github"),
            (json{{"ok", true}, {"dove", "appunti"}, {"progetto", nullptr}}));
  const std::string briefing =
      "Su Orlea la stella di GitHub è rossa: 1 repository con un problema.\n\n"
      "- anna/sito: CI fallita — https://github.com/anna/sito/actions/runs/42\n"
      "  Per il log completo: gh run view 42 --log-failed\n\n"
      "Trova la causa e proponi la correzione. Prima di cambiare qualcosa dimmi cosa vuoi fare.";
  // The briefing is both copied and written to a file named after the star in the home's folder.
  EXPECT_EQ(clipboard, briefing);
  EXPECT_EQ(platform::readFile(claudeFolder(home_.path()) / "github.txt"), briefing);
  platform::setClipboardWriter(nullptr);
}

TEST_F(SchemeRouter, AccountsConnectAndDisconnectAndTheStarsFollowAtOnce) {
  if (!testing::sharedKeyring().started()) GTEST_SKIP() << testing::sharedKeyring().problem();
  // Status paths answer a clear indicator. Every other request needs one exact Authorization
  // value, or it gets 401.
  testing::LoopbackServer vendor([](const testing::Request& r) {
    if (r.target.starts_with("/status")) {
      return testing::Reply{200, R"({"status":{"indicator":"none"}})"};
    }
    auto key = r.headers.find("authorization");
    if (key == r.headers.end() || key->second != "Basic cmtfbGl2ZV9nb29kOg==") {
      return testing::Reply{401, R"({"error":{"message":"Invalid API Key"}})"};
    }
    return testing::Reply{200, R"({"object":"list","data":[]})"};
  });
  // The service's address points at the loopback server, and a project entry is stored so the test
  // can see whether disconnecting removes it.
  ASSERT_TRUE(store().update({{"hiddenStars", json::array()},
                              {"stelleFonti", {{"claude", vendor.root() + "/status"}}},
                              {kServiceAddressesKey, {{"stripe", vendor.root()}}},
                              {"progetto-stripe", {{"t", 1}}}}));
  // The scene's own star memory, with the accounts, but without the user's gh and vercel.
  context_ = SceneContext::forHome(home_.path());
  context_.pageKey = kKey;
  StarContext stars = context_.stars->context();
  stars.gh.reset();
  stars.vercel.reset();
  context_.stars = std::make_shared<StarMemory>(stars);
  // Without forcing: the memory and the star file written before the change are passed over.
  auto starIds = [&] {
    std::vector<std::string> ids;
    const json answer = api("/api/stelle");
    for (const json& star : answer["stelle"]) ids.push_back(star.value("id", ""));
    return ids;
  };
  auto catalogEntry = [&](const std::string& id) {
    const json answer = api("/api/catalogo");
    for (const json& s : answer["servizi"]) {
      if (s.value("id", "") == id) return s;
    }
    return json();
  };

  EXPECT_EQ(api("/api/account", "id=claude"), (json{{"collegabile", false}}));
  EXPECT_EQ(api("/api/account", "id=stripe")["collegato"], false);
  EXPECT_EQ(starIds(), std::vector<std::string>{"claude"});

  // A refused token answers an error, adds no star and keeps the project entry.
  const json refused = object(post("/api/account", "id=stripe&azione=collega&token=rk_live_bad"));
  EXPECT_TRUE(refused.value("errore", json()).is_string()) << refused;
  EXPECT_EQ(starIds(), std::vector<std::string>{"claude"});
  EXPECT_TRUE(store().get("progetto-stripe"));

  // The token is sent with a leading space and a trailing newline, %20 and %0A, and is stored
  // trimmed.
  const json connected =
      object(post("/api/account", "id=stripe&azione=collega&token=%20rk_live_good%0A"));
  EXPECT_EQ(connected.value("ok", false), true) << connected;
  EXPECT_EQ(connected["stella"].value("id", ""), "stripe");
  EXPECT_EQ(loadToken("stripe"), "rk_live_good");
  EXPECT_EQ(api("/api/account", "id=stripe")["collegato"], true);
  EXPECT_EQ(catalogEntry("stripe")["account"], true);
  EXPECT_EQ(starIds(), (std::vector<std::string>{"claude", "stripe"}));

  // Disconnecting deletes the token and the project entry, and the star leaves at once.
  EXPECT_EQ(api("/api/account", "id=stripe&azione=scollega"), (json{{"ok", true}}));
  EXPECT_FALSE(loadToken("stripe"));
  EXPECT_FALSE(store().get("progetto-stripe"));
  EXPECT_EQ(catalogEntry("stripe")["account"], false);
  EXPECT_EQ(starIds(), std::vector<std::string>{"claude"});

  // This build has no sign-in with a code unless it was given a client identifier.
  if (!githubOAuthReady()) {
    EXPECT_TRUE(api("/api/github-oauth").value("errore", json()).is_string());
    EXPECT_TRUE(api("/api/github-oauth", "azione=attendi").value("errore", json()).is_string());
  }
}

TEST_F(SchemeRouter, AnInstalledReleaseRelaunchesHalfASecondAfterTheAnswer) {
  // An installed release copy 1.0, and 1.1 signed by the same team on a loopback site.
  testing::PrivateBus bus;
  ASSERT_TRUE(bus.started());
  testing::ScopedBusAddress useBus(bus.address());
  // The team key signs both bundles. The release key signs the manifest the updater checks.
  const SigningKey team = *newSigningKey();
  const SigningKey releaseKey = *newSigningKey();
  const fs::path installed = installedApp(home_.path());
  testing::writeSmallBundle(installed, testing::bundleValues(100, "release", "1.0"));
  ASSERT_TRUE(signBundle(installed, team, nullptr));
  const fs::path stage = home_.path() / "stage" / kBundleName;
  testing::writeSmallBundle(stage, testing::bundleValues(101, "release", "1.1"));
  ASSERT_TRUE(
      platform::writeFileAtomically(stage / "Contents/Resources/Web/index.html", "<p>1.1\n"));
  ASSERT_TRUE(signBundle(stage, team, nullptr));
  const std::string image = testing::packFolder(stage);

  std::mutex siteMutex;
  // The loopback site serves these files by request path and answers 404 to anything else.
  std::map<std::string, std::string> files;  // by path on the site
  testing::LoopbackServer site([&](const testing::Request& r) {
    std::lock_guard lock(siteMutex);
    auto file = files.find(r.target);
    return file == files.end() ? testing::Reply{404, "{}"} : testing::Reply{200, file->second};
  });
  const RunningCopy copy = RunningCopy::at(bundleExecutable(installed));
  RemoteUpdater updates(site.root(), publicKeyText(releaseKey.publicKey()), copy, home_.path());
  {
    std::lock_guard lock(siteMutex);
    const std::string imageURL = updates.downloadPrefix + "Orlea-1.1.tar.gz";
    // Paths are registered relative to the site root, which is the form the server sees as the
    // target.
    files[imageURL.substr(site.root().size())] = image;
    files[updates.manifest.substr(site.root().size())] =
        releaseManifest({"1.1", imageURL, sha256Hex(image), "Più calma."}, releaseKey);
  }
  context_.copy = copy;
  context_.updater = &updates;

  // The check finds 1.1 in the signed manifest.
  EXPECT_EQ(api("/api/aggiornamento", "controlla=1")["disponibile"], "1.1") << updates.status();
  EXPECT_EQ(api("/api/aggiorna"), (json{{"ok", true}}));
  // Installing replaces the installed copy with 1.1 before the answer returns.
  EXPECT_EQ(shortVersion(installed), "1.1");
  // The relaunch waits on the main loop, so that the answer reaches the page first.
  const std::vector<MainWork> handed = handedToMain();
  ASSERT_EQ(handed.size(), 1u);
  // The relaunch is handed to the main loop with a 0.5-second delay.
  EXPECT_EQ(handed[0].delay, 0.5);
}

TEST_F(SchemeRouter, UpdatesAnswerTheStateAndRelaunchNothingWithoutARelease) {
  const json state = api("/api/aggiornamento", "controlla=1");
  for (const char* key : {"canale", "versione", "build", "stato"}) {
    EXPECT_TRUE(state.contains(key)) << key;
  }
  // A local build reports the "local" channel.
  EXPECT_EQ(state["canale"], "local");
  // A local build finds no release: the failure is told and nothing is handed to the main loop.
  const json installed = api("/api/aggiorna");
  EXPECT_TRUE(installed.value("errore", json()).is_string());
  EXPECT_FALSE(installed.contains("ok"));
  EXPECT_TRUE(handedToMain().empty());
}

}  // namespace
}  // namespace zirta
