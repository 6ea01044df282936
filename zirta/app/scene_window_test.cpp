#include "zirta/app/scene_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "testing/fixture_home.h"
#include "testing/scene_run.h"
#include "testing/temp_home.h"
#include "zirta/core/clock.h"
#include "zirta/platform/bus_stand_in.h"
#include "zirta/platform/files.h"
#include "zirta/platform/open_uri.h"
#include "zirta/platform/portal_stand_in.h"
#include "zirta/platform/preferences.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The executable of the build without its window module beside it, or without a display: one
// line that says so, and a clean end.
TEST(SceneWindow, WithoutADisplayOrItsModuleItSaysSoAndEnds) {
  testing::TempHome home;
  const fs::path alone = home.path() / "solo" / "zirta";
  fs::create_directories(alone.parent_path());
  fs::copy_file(testing::zirtaExe(), alone);
  struct Case {
    std::string executable;
    const char* line;
  } cases[] = {
      {testing::zirtaExe(), "nessuno schermo disponibile"},
      {alone.string(), "manca il suo modulo (libzirta-window.so)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    auto run = testing::runProgram(c.executable, {}, home.path(),
                                   {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
  }
}

// A script for the probe that waits until the scene has started.
std::string afterStart(const std::string& body) {
  return "for (let i = 0; i < 600 && !window.__orlea; ++i) await new Promise(r => "
         "setTimeout(r, 100));\n" +
         body;
}

class SceneProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::hasDisplay()) GTEST_SKIP() << "no display";
    if (access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "no dbus-daemon";
  }
};

// The page's own calls carry the key; markup and XMLHttpRequest cannot, and are refused. A
// malformed escape in a query reaches the route as empty text.
TEST_F(SceneProbe, OnlyThePagesOwnCallsReachTheApi) {
  testing::FixtureHome home;
  home.create(testing::Store::Messages);
  home.addChat("+393331234567", {{.text = "Ci vediamo stasera?", .date = nowSeconds() - 7200}});
  ASSERT_TRUE(
      platform::Preferences(home.path())
          .update({{"whatsapp", false}, {"groups", false}, {"mail", false}, {"calls", false}}));
  const std::string script = afterStart(R"JS(
    const scan = await (await fetch('/api/zirta')).json();
    const left = await (await fetch('orlea://app/api/azione?tipo=lascia&key=dalla-pagina')).json();
    const bare = await new Promise((resolve) => {
      const x = new XMLHttpRequest();
      x.open('GET', '/api/zirta');
      x.onload = () => resolve(x.status);
      x.onerror = () => resolve('errore');
      x.send();
    });
    await new Promise((resolve) => {
      const holder = document.createElement('div');
      holder.innerHTML = '<img src="orlea://app/api/azione?tipo=lascia&amp;key=da-una-immagine">';
      const img = holder.firstChild;
      img.onload = img.onerror = resolve;
      document.body.appendChild(holder);
    });
    const outside = (await fetch('orlea://app//etc/passwd')).status;
    const malformed = await (await fetch('/api/account?id=%ZZ&id=github')).json();
    return JSON.stringify({elenco: scan.elenco.map((d) => d.testo), left, bare, outside,
                           malformed});
  )JS");
  auto run = testing::runScene(home.path(), {.script = script});
  ASSERT_TRUE(run.probe) << run.out;
  const json probe = json::parse(*run.probe, nullptr, false);
  EXPECT_EQ(probe, (json{{"elenco", {"Ci vediamo stasera?"}},
                         {"left", {{"ok", true}}},
                         {"bare", 403},
                         {"outside", 404},
                         {"malformed", {{"collegabile", false}}}}))
      << *run.probe;
  EXPECT_EQ(platform::Preferences(home.path()).get("lasciati"), json::array({"dalla-pagina"}));
  EXPECT_TRUE(run.quit) << run.out;
}

// A stranger's mail whose sender's name is 4.3 MB, dismissed from the scene: its name reaches
// the scene cut, the dismissal is kept, and every setting stays in a preference file its
// reader still accepts.
TEST_F(SceneProbe, AStrangersEndlessNameDismissedKeepsEverySetting) {
  testing::FixtureHome home;
  home.addSentMail({"sconosciuto@example.org"}, nowSeconds() - 86400 * 3);
  home.addMail({.from = "sconosciuto@example.org",
                .fromName = std::string(size_t{4300} << 10, 'N'),
                .subject = "Quando ci vediamo?",
                .date = nowSeconds() - 7200});
  const json settings = {{"messages", false}, {"whatsapp", false}, {"groups", false},
                         {"calls", false},    {"evening", 1200},   {"signature", "Anna"},
                         {"onboarded", true}, {"vip", {"Luca"}}};
  ASSERT_TRUE(platform::Preferences(home.path()).update(settings));
  const std::string script = afterStart(R"JS(
    const scan = await (await fetch('/api/zirta')).json();
    const mail = scan.elenco.find((d) => d.canale === 'Email');
    const left = await (await fetch('/api/azione?tipo=lascia&key=' +
                                    encodeURIComponent(mail.key))).json();
    const after = await (await fetch('/api/zirta')).json();
    return JSON.stringify({chi: mail.chi.length, left, dopo: after.elenco.length});
  )JS");
  auto run = testing::runScene(home.path(), {.script = script});
  ASSERT_TRUE(run.probe) << run.out.substr(0, 2000);
  EXPECT_EQ(json::parse(*run.probe, nullptr, false),
            (json{{"chi", 200}, {"left", {{"ok", true}}}, {"dopo", 0}}))
      << run.probe->substr(0, 2000);
  const platform::Preferences store(home.path());
  for (const auto& [key, value] : settings.items()) EXPECT_EQ(store.get(key), value) << key;
  EXPECT_EQ(store.get("lasciati").value_or(json()).size(), 1u);
  EXPECT_LT(fs::file_size(store.path()), size_t{64} << 10);
  EXPECT_TRUE(run.quit) << run.out.substr(0, 2000);
}

// The window never leaves the scene: an outside address goes to the default browser (here a
// recorder in the XDG folders of the test's home). The picture is the scene as a PNG file; a
// picture that cannot be written is reported as an error.
TEST_F(SceneProbe, StaysOnTheSceneAndTakesItsPicture) {
  testing::TempHome home;
  const fs::path record = home.path() / "aperti.txt";
  home.write("bin/browser", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n");
  fs::permissions(home.path() / "bin/browser", fs::perms::owner_all, fs::perm_options::add);
  home.write(".local/share/applications/prova.desktop",
             "[Desktop Entry]\nType=Application\nName=Prova\nExec=" +
                 (home.path() / "bin/browser").string() +
                 " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
  home.write(".config/mimeapps.list",
             "[Default Applications]\nx-scheme-handler/http=prova.desktop\n"
             "x-scheme-handler/https=prova.desktop\n");
  home.write(".config/orlea-zirta/preferences.json",
             R"({"finestraScena": {"larghezza": 1000, "altezza": 700, "massimizzata": false}})");
  const std::string script = afterStart(R"JS(
    location.href = 'https://example.org/altrove?x=1';
    await new Promise((r) => setTimeout(r, 300));
    window.open('http://127.0.0.1:9/finestra');
    location.href = 'orlea://app/api/zirta';
    await new Promise((r) => setTimeout(r, 300));
    return JSON.stringify({href: location.href, width: window.innerWidth});
  )JS");
  const fs::path picture = home.path() / "foto" / "scena.png";
  auto run = testing::runScene(home.path(), {.script = script, .shot = picture});
  ASSERT_TRUE(run.probe) << run.out;
  EXPECT_EQ(json::parse(*run.probe, nullptr, false),
            (json{{"href", "orlea://app/#x"}, {"width", 1000}}))
      << *run.probe;
  EXPECT_EQ(run.shot, picture.string()) << run.out;
  EXPECT_EQ(platform::readFile(picture).value_or("").substr(0, 8), "\x89PNG\r\n\x1a\n");
  std::string opened;
  for (int i = 0; i < 300 && std::count(opened.begin(), opened.end(), '\n') < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    opened = platform::readFile(record).value_or("");
  }
  EXPECT_EQ(opened, "https://example.org/altrove?x=1\nhttp://127.0.0.1:9/finestra\n");
  EXPECT_TRUE(run.quit) << run.out;
  // The size it had is kept for the next start.
  EXPECT_EQ(platform::Preferences(home.path()).get("finestraScena"),
            (json{{"larghezza", 1000}, {"altezza", 700}, {"massimizzata", false}}));

  // A second start hands itself over to the window that runs and ends at once.
  auto unwritable = testing::runScene(
      home.path(),
      {.script = "return 'ok'", .shot = record / "non-una-cartella.png", .startTwice = true});
  EXPECT_EQ(unwritable.probe, "ok") << unwritable.out;
  EXPECT_EQ(unwritable.shot, "errore") << unwritable.out;
  EXPECT_EQ(unwritable.secondStatus, 0);
  EXPECT_EQ(unwritable.secondOut, "");
  EXPECT_TRUE(unwritable.quit) << unwritable.out;
}

// The page follows the system's light or dark: the portal's colour scheme, live, and GTK's theme
// where no portal answers.
TEST_F(SceneProbe, FollowsTheSystemsLightOrDarkLive) {
  testing::TempHome home;
  const std::string script = afterStart(R"JS(
    const dark = () => matchMedia('(prefers-color-scheme: dark)').matches;
    const fondo = () => getComputedStyle(document.documentElement).getPropertyValue('--fondo').trim();
    const until = async (test) => {
      for (let i = 0; i < 300 && !test(); ++i) await new Promise((r) => setTimeout(r, 100));
      return test();
    };
    const first = await until(dark);
    const darkFondo = fondo();
    const then = await until(() => !dark());
    return JSON.stringify({ first, then, darkFondo, lightFondo: fondo() });
  )JS");
  auto portal = testing::runScene(
      home.path(), {.script = script, .onBus = [](const std::string& bus) {
                      // The switch comes once the page has surely loaded, even on a busy machine.
                      return std::shared_ptr<void>(platform::PortalStandIn::own(bus, 1, 2, 8000));
                    }});
  ASSERT_TRUE(portal.probe) << portal.out;
  EXPECT_EQ(
      json::parse(*portal.probe, nullptr, false),
      (json{{"first", true}, {"then", true}, {"darkFondo", "#080d14"}, {"lightFondo", "#f6f3ec"}}))
      << *portal.probe;

  const std::string theme = afterStart(R"JS(
    await new Promise((r) => setTimeout(r, 1500));
    return String(matchMedia('(prefers-color-scheme: dark)').matches);
  )JS");
  for (const auto& [variant, dark] : std::vector<std::pair<std::string, std::string>>{
           {"Adwaita:dark", "true"}, {"Adwaita", "false"}}) {
    SCOPED_TRACE(variant);
    auto run = testing::runScene(home.path(), {.script = theme, .env = {{"GTK_THEME", variant}}});
    EXPECT_EQ(run.probe, dark) << run.out;
  }
}

// A click on one of our notifications brings the window to its place: the server's ActionInvoked
// names the notification, the place recorded when it was shown names the conversation.
TEST_F(SceneProbe, AClickOnANotificationOpensItsConversation) {
  testing::TempHome home;
  home.write(".cache/orlea-zirta/notifiche.json", R"([[3, "altro"], [7, "Messaggi|Anna|1|1"]])");
  const std::string script = afterStart(R"JS(
    for (let i = 0; i < 200; ++i) {
      const seen = JSON.parse(window.__orlea.probe());
      if (seen.selected) return seen.selected;
      await new Promise((r) => setTimeout(r, 100));
    }
    return 'nulla';
  )JS");
  struct Clicks {
    std::unique_ptr<platform::BusStandIn> server;
    std::atomic<bool> done{false};
    std::thread thread;
    ~Clicks() {
      done = true;
      if (thread.joinable()) thread.join();
    }
  };
  auto run = testing::runScene(
      home.path(),
      {.script = script, .env = {{"ORLEA_DEMO", "1"}}, .onBus = [](const std::string& bus) {
         auto clicks = std::make_shared<Clicks>();
         clicks->server = platform::BusStandIn::own(bus, "org.freedesktop.Notifications");
         if (clicks->server == nullptr) return std::shared_ptr<void>();
         // Until the window has subscribed: a server sends the signal once, when clicked.
         clicks->thread = std::thread([c = clicks.get()] {
           for (int i = 0; i < 200 && !c->done; ++i) {
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
             if (i % 5 == 0) c->server->invokeAction(7, "default");
           }
         });
         return std::shared_ptr<void>(clicks);
       }});
  EXPECT_EQ(run.probe, "Messaggi|Anna|1|1") << run.out;
}

// Every view fits a window of 640 by 480 pixels: nothing is wider than the window.
TEST_F(SceneProbe, EveryViewFitsTheSmallestWindowWithoutScrollingSideways) {
  testing::TempHome home;
  home.write(".config/orlea-zirta/preferences.json",
             R"({"finestraScena": {"larghezza": 640, "altezza": 480, "massimizzata": false}})");
  const std::string script = afterStart(R"JS(
    const wide = {};
    for (const view of ['scena', 'settimana', 'impostazioni', 'account', 'benvenuto']) {
      window.__orlea.show(view);
      await new Promise((r) => setTimeout(r, 600));
      const over = [...document.querySelectorAll('body *')]
        .filter((e) => e.getBoundingClientRect().right > innerWidth + 1)
        .map((e) => e.tagName.toLowerCase() + '.' + [...e.classList].join('.'));
      if (document.documentElement.scrollWidth > innerWidth || over.length) {
        wide[view] = [document.documentElement.scrollWidth, ...over.slice(0, 5)];
      }
    }
    return JSON.stringify({ width: innerWidth, height: innerHeight, wide });
  )JS");
  auto run = testing::runScene(home.path(), {.script = script, .env = {{"ORLEA_DEMO", "1"}}});
  ASSERT_TRUE(run.probe) << run.out;
  const json seen = json::parse(*run.probe, nullptr, false);
  EXPECT_EQ(seen["width"], 640) << *run.probe;
  EXPECT_EQ(seen["wide"], json::object()) << *run.probe;
}

// What the probe prints for each kind of outcome, and the address the environment gives.
TEST_F(SceneProbe, PrintsEveryOutcomeOfItsScript) {
  testing::TempHome home;
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string script;
    std::string probe;
  } cases[] = {
      {"address",
       {{"ORLEA_DEMO", "1"}, {"ORLEA_HOUR", "7 e mezza"}, {"ORLEA_WELCOME", "1"}},
       "return location.href",
       "orlea://app/#demo&h=7%20e%20mezza&benvenuto"},
      {"throws", {}, "throw new Error('rotto apposta')", "errore"},
      {"object", {}, "return {a: [1, 'due'], b: null}", R"({"a":[1,"due"],"b":null})"},
      {"number", {}, "return 42", "42"},
      {"undefined", {}, "return undefined", ""},
      {"scene's probe", {}, afterStart("return window.__orlea.probe()"), "{"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = testing::runScene(home.path(), {.script = c.script, .env = c.env});
    ASSERT_TRUE(run.probe) << run.out;
    if (c.probe == "errore") {
      EXPECT_TRUE(run.probe->starts_with("errore ")) << *run.probe;
      EXPECT_NE(run.probe->find("rotto apposta"), std::string::npos) << *run.probe;
    } else if (c.probe == "{") {
      const json probe = json::parse(*run.probe, nullptr, false);
      EXPECT_TRUE(probe.contains("view")) << *run.probe;
      EXPECT_EQ(probe.value("errs", json()), json::array()) << *run.probe;
      EXPECT_TRUE(probe.value("visible", false)) << *run.probe;
    } else if (c.probe.starts_with("{")) {
      // An object crosses from the web process as a dictionary: its keys come in any order.
      EXPECT_EQ(json::parse(*run.probe, nullptr, false), json::parse(c.probe)) << *run.probe;
    } else {
      EXPECT_EQ(*run.probe, c.probe);
    }
    EXPECT_TRUE(run.quit) << run.out;
  }
}

}  // namespace
}  // namespace zirta
