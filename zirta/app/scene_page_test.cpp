// The scene page end to end: the built bundle runs on a fixture home and a script drives the page
// through its own buttons and fields, as a user would, then reads the page back through the probe;
// what the page changed is read back from the preference file too.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "testing/fixture_home.h"
#include "testing/scene_run.h"
#include "testing/temp_home.h"
#include "zirta/core/clock.h"
#include "zirta/core/settings.h"
#include "zirta/platform/files.h"
#include "zirta/platform/open_uri.h"
#include "zirta/platform/preferences.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A message text that would run script if the page inserted it as HTML. The first test expects it
// shown as plain text, with no image element and window.__pwned left undefined.
constexpr const char* kMarkup = R"(<img src=x onerror="window.__pwned=1">)";
// The fixed reply the agent script prints; the rewritten draft must equal it exactly.
constexpr const char* kRewritten = "Certo! Alle otto sono da te.";

// Helpers for the scripts: wait for a condition (generously: a loaded machine is slow), find a
// row of the tide by its excerpt, press a button by the words on it.
constexpr const char* kHelpers = R"JS(
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const until = async (what, test) => {
    for (let i = 0; i < 400; ++i) {
      const v = test();
      if (v) return v;
      await sleep(100);
    }
    throw new Error('mai arrivato: ' + what + ' ' + window.__orlea?.probe());
  };
  await until('la scena', () => window.__orlea);
  const words = (el) => el.textContent.replace(/\s+/g, ' ').trim();
  const rowOf = (text) =>
    [...document.querySelectorAll('.marea-lista li[data-key]')].find(
      (li) => li.querySelector('.estratto')?.textContent === text);
  const buttonIn = (root, label) =>
    [...root.querySelectorAll('button')].find((b) => words(b) === label);
  const press = async (root, label) => {
    const b = await until(`il bottone «${label}»`, () => buttonIn(root, label));
    b.click();
  };
  const type = (field, value) => {
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  };
  // A view's effects run after the frame that draws it: a hand is never faster than that.
  const settle = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 100)));
  const probe = () => JSON.parse(window.__orlea.probe());
  const groupOf = (key) => probe().rows.find((r) => r.key === key)?.gruppo ?? null;
)JS";

// Every body runs after kHelpers, which first waits for window.__orlea, so a body may use await
// and the helpers directly.
std::string script(const std::string& body) { return std::string(kHelpers) + body; }

// Each test gets a fresh fixture home with four chats, a contact file that names three of the
// senders, preferences that switch off the other sources, and a fresh star file.
class SceneEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipped rather than failed on machines without a display or dbus-daemon.
    if (!platform::hasDisplay()) GTEST_SKIP() << "no display";
    if (access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "no dbus-daemon";
    // The clock is read once and message dates are set relative to it, so ages such as 3 and 26
    // hours hold whenever the test runs.
    const double now = nowSeconds();
    home_.create(testing::Store::Messages);
    // The three contacts' numbers match the first three chats below, so those rows carry names.
    // The fourth chat, holding the markup, has no contact.
    home_.write(".local/share/contacts/amici.vcf",
                "BEGIN:VCARD\nVERSION:3.0\nN:Neri;Giulia;;;\nTEL:+39 333 111 1111\nEND:VCARD\n"
                "BEGIN:VCARD\nVERSION:3.0\nN:Conti;Marco;;;\nTEL:+39 333 222 2222\nEND:VCARD\n"
                "BEGIN:VCARD\nVERSION:3.0\nN:Galli;Sara;;;\nTEL:+39 333 333 3333\nEND:VCARD\n");
    home_.addChat("+393331111111",
                  {{.text = "Ci vediamo stasera alle otto?", .date = now - 3 * 3600}});
    home_.addChat("+393332222222", {{.text = "Mi mandi il preventivo?", .date = now - 26 * 3600}});
    home_.addChat("+393333333333",
                  {{.text = "Domani passi a prendere le chiavi?", .date = now - 5 * 3600}});
    // The markup message is the newest of the four, two hours old.
    home_.addChat("+393334444444", {{.text = kMarkup, .date = now - 2 * 3600}});
    // Turns off WhatsApp, groups, mail and calls and marks the user as onboarded, leaving Messages
    // as the only source read.
    ASSERT_TRUE(platform::Preferences(home_.path())
                    .update({{"whatsapp", false},
                             {"groups", false},
                             {"mail", false},
                             {"calls", false},
                             {"onboarded", true}}));
    // The stars from a fresh star file: the sky is drawn without asking any service.
    const json stars = {{"salvata", now},
                        {"stelle",
                         {{{"id", "vercel"},
                           {"nome", "Vercel"},
                           {"luce", "broken"},
                           {"riassunto", "1 deploy con un problema"},
                           {"voci",
                            {{{"titolo", "atlante · production"},
                              {"stato", "build fallita"},
                              {"luce", "broken"},
                              {"quando", "25 min"},
                              {"link", "https://vercel.com"}}}},
                           {"link", "https://www.vercel-status.com"}},
                          {{"id", "github"},
                           {"nome", "GitHub"},
                           {"luce", "ok"},
                           {"riassunto", "tutto funziona"},
                           {"voci", json::array()},
                           {"link", "https://www.githubstatus.com"}},
                          {{"id", "claude"},
                           {"nome", "Claude"},
                           {"luce", "ok"},
                           {"riassunto", "tutto funziona"},
                           {"voci", json::array()},
                           {"link", "https://status.claude.com"}}}}};
    // Written at the path and in the shape the star cache reader expects, stamped with the same
    // clock, so it is under half an hour old throughout the test. Its three stars are what the
    // probe counts later.
    home_.write(".cache/orlea-zirta/stelle.json", stars.dump());
  }

  // Claude Code's stand-in, where Orlea looks for it: it keeps the prompt and answers kRewritten.
  void installClaude() {
    // The script keeps its last argument, the prompt, in prompt.txt inside the home and prints
    // kRewritten. The prompt file's path is spliced into the script text when it is written.
    home_.write(".local/bin/claude",
                "#!/bin/sh\nfor a in \"$@\"; do p=\"$a\"; done\nprintf '%s' \"$p\" > \"" +
                    (home_.path() / "prompt.txt").string() + "\"\nprintf '%s\\n' '" + kRewritten +
                    "'\n");
    // Adds owner read, write and execute without clearing other permission bits, so the file can
    // be run as a command.
    fs::permissions(home_.path() / ".local/bin/claude", fs::perms::owner_all,
                    fs::perm_options::add);
  }

  // Where the pictures stay after the tests, beside the build.
  static fs::path shotsFolder() {
    // Resolved from the zirta executable's folder rather than the fixture home.
    return fs::path(testing::zirtaExe()).parent_path() / "scene-shots";
  }

  static void expectPicture(const testing::SceneRun& run, const fs::path& picture) {
    // runScene reports the path where it saved the picture; matching the requested path shows the
    // shot was taken.
    EXPECT_EQ(run.shot, picture.string()) << run.out;
    const std::string bytes = platform::readFile(picture).value_or("");
    // The first eight bytes must be the PNG file signature.
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // A window's worth of a drawn page, not an empty or blank picture.
    EXPECT_GT(bytes.size(), 20'000u) << picture;
    EXPECT_LT(bytes.size(), 20'000'000u) << picture;
  }

  // Google Test builds a new fixture object for each test, so no test sees another's preferences,
  // chats or cache.
  testing::FixtureHome home_;
};

// One sitting of a user: let a conversation go and take it back, keep another, switch the engine
// to Claude Code in the settings and give an out-of-range number and a new evening tide, then open
// a conversation and have its draft rewritten. The page and the preference file agree afterwards;
// a message made of markup stays text. The picture is the open conversation.
TEST_F(SceneEndToEnd, AUserLeavesKeepsRewritesAndChangesSettings) {
  // Installed before launch so the agent is found when the engine is switched to it later in the
  // script.
  installClaude();
  // The script records each step's outcome in `out` and returns it as JSON; every check is then
  // made in C++. It waits on the page, never on fixed times: rows are found by their excerpt,
  // saves by the probe's busy list emptying, then a settle so the redrawn form is in place before
  // the next field is typed. kRewritten and kMarkup are spliced in as JS string literals to match
  // the rewritten draft and to find the markup row.
  const std::string run = script(std::string(R"JS(
    const out = {};
    const leaving = await until('la marea', () => rowOf('Ci vediamo stasera alle otto?'));
    const kept = rowOf('Mi mandi il preventivo?');
    const leftKey = leaving.dataset.key;
    const keptKey = kept.dataset.key;
    out.keys = { left: leftKey, kept: keptKey };

    // "lascia", then "riprendi" from the line that offers the undo.
    await press(leaving, 'lascia');
    const undo = await until('la riga che offre di riprendere', () => document.querySelector('.annulla'));
    await until('la riga lasciata esce', () => !rowOf('Ci vediamo stasera alle otto?'));
    out.afterLeave = { shown: probe().rows.some((r) => r.key === leftKey), undo: words(undo) };
    await press(undo, 'riprendi');
    await until('la riga ripresa torna', () => rowOf('Ci vediamo stasera alle otto?'));
    out.afterUndo = { group: groupOf(leftKey), undo: !!document.querySelector('.annulla') };

    // "tieni" moves the row to the kept group, and its button then says "molla".
    await press(kept, 'tieni');
    await until('la riga tenuta', () => groupOf(keptKey) === 'tenuti');
    out.afterKeep = { group: groupOf(keptKey), button: !!buttonIn(rowOf('Mi mandi il preventivo?'), 'molla') };

    // The settings form: each field saves on its own.
    await press(document.querySelector('.barra-viste'), 'Impostazioni');
    const engine = await until('il modulo', () => document.getElementById('campo-motore'));
    await settle();
    engine.value = 'claude';
    engine.dispatchEvent(new Event('change', { bubbles: true }));
    // Each answer redraws the form after the next frame: a hand waits for it before typing on.
    const saved = async (what) => {
      await until(what, () => !probe().busy.includes('settings'));
      await settle();
    };
    await saved('il motore salvato');
    for (const [key, value] of [['minuti', '90'], ['oraSera', '19:15']]) {
      const field = document.getElementById(`campo-${key}`);
      field.focus();
      type(field, value);
      await sleep(50);
      field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
      await saved(`${key} salvato`);
    }
    await until('il rifiuto dei minuti', () => document.getElementById('campo-minuti-nota'));
    await until('la sera salvata', () => document.getElementById('campo-oraSera').value === '19:15' &&
      document.getElementById('campo-minuti').value === '30');
    out.settings = {
      motore: document.getElementById('campo-motore').value,
      minuti: document.getElementById('campo-minuti').value,
      oraSera: document.getElementById('campo-oraSera').value,
      rifiuto: words(document.getElementById('campo-minuti-nota')),
      claudeCode: document.querySelector('.motori')?.textContent.includes('Claude Code è installato'),
    };

    // Back to the tide, scanned again with the new engine: a model can read now. Then open a
    // conversation and rewrite its draft with an intent.
    await press(document.querySelector('.barra-viste'), 'Marea e cielo');
    out.model = !!(await until('il modello pronto', () => buttonIn(document, 'Leggi con il modello')));
    const open = await until('la marea di nuovo', () => rowOf('Ci vediamo stasera alle otto?'));
    open.querySelector('.riga-apri').click();
    const intent = await until('la conversazione', () => document.getElementById('intento'));
    await settle();
    type(intent, 'dì di sì, con calore');
    await settle();
    await press(document.querySelector('form.riscrivi'), 'Riscrivi');
    const draft = await until('la bozza riscritta', () => {
      const t = document.getElementById('bozza-testo');
      return t && t.value === ')JS") +
                                 kRewritten + R"JS(' && t;
    });
    out.draft = { text: draft.value, back: !!buttonIn(document, 'torna a prima') };

    // The message made of markup.
    const markup = rowOf(')JS" + std::string(kMarkup) +
                                 R"JS(');
    out.markup = {
      row: !!markup,
      text: markup ? markup.textContent.includes(')JS" +
                                 std::string(kMarkup) + R"JS(') : false,
      images: document.querySelectorAll('.marea-lista img, .conversazione img').length,
      pwned: typeof window.__pwned,
    };
    out.probe = probe();
    return JSON.stringify(out);
  )JS");
  const fs::path picture = shotsFolder() / "conversazione.png";
  // result.probe holds the text the script returned, here the JSON of `out`.
  auto result = testing::runScene(home_.path(), {.script = run, .shot = picture});
  ASSERT_TRUE(result.probe) << result.out;
  // Parsed without exceptions: a malformed text becomes a discarded value, and the next assertion
  // then fails and prints the raw text.
  const json page = json::parse(*result.probe, nullptr, false);
  ASSERT_TRUE(page.is_object() && page.contains("probe")) << *result.probe;
  // The keys are read back from the page because they come from how the scan keys each
  // conversation; value() gives an empty string if one is missing.
  const std::string leftKey = page["keys"].value("left", "");
  const std::string keptKey = page["keys"].value("kept", "");

  // After "lascia" the row is gone from the probe's rows, and the undo line names the sender and
  // offers "riprendi".
  EXPECT_EQ(
      page["afterLeave"],
      (json{{"shown", false}, {"undo", "Lasciata la conversazione con Giulia Neri. riprendi"}}));
  // Taking the row back returns it to the "domande" group and removes the undo line.
  EXPECT_EQ(page["afterUndo"], (json{{"group", "domande"}, {"undo", false}}));
  EXPECT_EQ(page["afterKeep"], (json{{"group", "tenuti"}, {"button", true}}));
  // The minutes field was given 90, outside the 1-to-30 range its note states, so the stored value
  // stays 30 while the evening time 19:15 is saved.
  EXPECT_EQ(page["settings"],
            (json{{"motore", "claude"},
                  {"minuti", "30"},
                  {"oraSera", "19:15"},
                  {"rifiuto", "«Minuti restituiti per messaggio»: va da 1 a 30, ora è 30."},
                  {"claudeCode", true}}));
  // The button to read with the model appears only after the switch to the installed agent.
  EXPECT_EQ(page["model"], true);
  EXPECT_EQ(page["draft"], (json{{"text", kRewritten}, {"back", true}}));
  EXPECT_EQ(page["markup"],
            (json{{"row", true}, {"text", true}, {"images", 0}, {"pwned", "undefined"}}));

  // Four rows means every chat, including the one left and taken back; one row is kept; the three
  // stars come from the star file.
  const json& probe = page["probe"];
  EXPECT_EQ(probe["view"], "scena");
  // The selection is the conversation opened last, the one that was left and taken back.
  EXPECT_EQ(probe["selected"], leftKey);
  EXPECT_EQ(probe["counts"]["righe"], 4) << probe;
  EXPECT_EQ(probe["counts"]["tenuti"], 1) << probe;
  EXPECT_EQ(probe["counts"]["stelle"], 3) << probe;
  // Both error lists must be empty when the script ends.
  EXPECT_EQ(probe["errors"], json::array()) << probe;
  EXPECT_EQ(probe["errs"], json::array()) << probe;

  // The same, as the preference file holds it.
  platform::Preferences store(home_.path());
  // Leaving and then undoing leaves nothing in "lasciati"; an absent entry counts the same as an
  // empty list.
  EXPECT_EQ(store.get("lasciati").value_or(json::array()), json::array());
  // Only the kept conversation's key is stored.
  EXPECT_EQ(store.get("tenuti"), json::array({keptKey}));
  const Settings settings = Settings::current(store);
  EXPECT_EQ(settings.agentEngine, "claude");
  EXPECT_EQ(settings.minutesPer, 30);
  // The evening is stored as minutes after midnight: 19 × 60 + 15 = 1155.
  EXPECT_EQ(settings.evening, 19 * 60 + 15);
  // Claude Code was asked with the message and the intent.
  const std::string prompt = platform::readFile(home_.path() / "prompt.txt").value_or("");
  // The agent's last argument held both the message text and the intent typed into the field.
  EXPECT_NE(prompt.find("Ci vediamo stasera alle otto?"), std::string::npos) << prompt;
  EXPECT_NE(prompt.find("dì di sì, con calore"), std::string::npos) << prompt;

  expectPicture(result, picture);
  // Besides giving a probe and a picture, the run must report that the scene quit.
  EXPECT_TRUE(result.quit) << result.out;
}

// Every answer the page takes on its way through the views has the shape the page reads (the
// same check the demo's data passes); the probe lists the lines that do not.
// In the sky, a hand follows the broken star until it works again, then tries to add a status
// page over plain http, which is refused with its reason; in the settings, it asks for three
// broken cycles before an alert.
TEST_F(SceneEndToEnd, FollowsABrokenStarSaysWhyAPageWasNotAddedAndSetsTheAlertRules) {
  // Sets the extraStars preference to the broken star's id before the scene starts.
  ASSERT_TRUE(platform::Preferences(home_.path()).update({{"extraStars", {"vercel"}}}));
  // Follows the broken star, narrows it to two components, tries a plain http status page, then
  // sets the alert threshold to 3. Only the two notes are returned; the rest is checked in the
  // preference file.
  const std::string run = script(R"JS(
    const out = {};
    const star = await until('la stella rotta', () =>
      [...document.querySelectorAll('.stella-riga')].find((r) => words(r).includes('Vercel')));
    star.querySelector('.stella-riga-testa').click();
    const detail = await until('la stella aperta', () => star.querySelector('.stella-dettaglio'));
    await press(detail, 'seguila finché torna');
    const note = await until('la risposta', () => detail.querySelector('.esito'));
    await until('il bottone che smette', () => buttonIn(detail, 'non seguirla più'));
    out.follow = { note: words(note), mark: !!star.querySelector('.stella-seguita') };

    // Only one component of its page matters.
    const components = detail.querySelector('form.componenti');
    type(components.querySelector('input'), 'API, Webhooks ,');
    await settle();
    components.querySelector('button[type=submit]').click();
    await settle();
    await until('i componenti salvati', () => probe().busy.length === 0);

    await press(document.querySelector('.cielo-piede'), 'aggiungi stelle');
    const form = await until('il modulo delle pagine', () => document.querySelector('.pagine-aggiunte form'));
    await settle();
    type(form.querySelector('input'), 'http://status.example.com');
    await settle();
    form.querySelector('button[type=submit]').click();
    const refused = await until('il rifiuto', () => document.querySelector('.pagine-aggiunte .esito'));
    out.page = words(refused);

    // The alert rules, among the settings.
    await press(document.querySelector('.barra-viste'), 'Impostazioni');
    const threshold = await until('le regole', () => document.getElementById('campo-stelleSoglia'));
    await settle();
    threshold.value = '3';
    threshold.dispatchEvent(new Event('change', { bubbles: true }));
    await until('la regola salvata', () => probe().busy.length === 0 &&
      document.getElementById('campo-stelleSoglia').value === '3');
    return JSON.stringify(out);
  )JS");
  // No picture is requested for this run.
  auto result = testing::runScene(home_.path(), {.script = run});
  ASSERT_TRUE(result.probe) << result.out;
  const json page = json::parse(*result.probe, nullptr, false);
  // The follow note is compared word for word with the page's text, and the row must carry the
  // followed mark.
  EXPECT_EQ(
      page["follow"],
      (json{{"note", "Seguo Vercel: ti avviso a ogni cambio di luce finché torna a funzionare."},
            {"mark", true}}))
      << *result.probe;
  // A plain http address is refused with this exact reason.
  EXPECT_EQ(page["page"], "serve un indirizzo https: una pagina di stato non si legge in chiaro");
  // The window's own star cycle may already have seen the star's light.
  const json followed = platform::Preferences(home_.path()).get("stelleSeguite").value_or(json());
  // Exactly one followed star; only its id is checked, since the star cycle may have added to the
  // entry.
  ASSERT_EQ(followed.size(), 1u) << followed;
  EXPECT_EQ(followed[0]["id"], "vercel");
  // The refused page must leave no personal star list at all.
  EXPECT_FALSE(platform::Preferences(home_.path()).get("stellePersonali").has_value());
  // The threshold is stored as the number 3, not as the text set in the field.
  EXPECT_EQ(platform::Preferences(home_.path()).get("stelleSoglia"), json(3));
  // Components are split on commas and trimmed, and the empty piece after the last comma is
  // dropped: "API, Webhooks ," becomes two names.
  EXPECT_EQ(platform::Preferences(home_.path()).get("stelleComponenti"),
            (json{{"vercel", {"API", "Webhooks"}}}));
}

TEST_F(SceneEndToEnd, OrleasAnswersHaveTheShapesThePageReads) {
  // Visits the tide, the sky and the silence state, then three more views. The script waits for
  // each view to draw and for all requests to finish before returning the probe.
  const std::string run = script(R"JS(
    await until('la marea', () => rowOf('Mi mandi il preventivo?'));
    await until('il cielo', () => document.querySelector('.stella-riga'));
    await until('il silenzio', () => document.querySelector('.silenzio-stato'));
    for (const [view, ready] of [['Settimana', '.numeri'], ['Impostazioni', '#campo-motore'],
                                 ['Account', '.account-elenco li']]) {
      await press(document.querySelector('.barra-viste'), view);
      await until(view, () => document.querySelector(ready));
      await settle();
    }
    await until('le risposte', () => probe().busy.length === 0);
    return JSON.stringify(probe());
  )JS");
  auto result = testing::runScene(home_.path(), {.script = run});
  ASSERT_TRUE(result.probe) << result.out;
  const json probe = json::parse(*result.probe, nullptr, false);
  ASSERT_TRUE(probe.is_object()) << *result.probe;
  // value() gives null when a key is missing, so an absent "forme" or "errors" fails as surely as
  // a non-empty one.
  EXPECT_EQ(probe.value("forme", json()), json::array()) << *result.probe;
  EXPECT_EQ(probe.value("errors", json()), json::array()) << *result.probe;
  // The scene must also report that it quit after the script.
  EXPECT_TRUE(result.quit) << result.out;
}

// A picture of each main view, reached as a user reaches it; they stay in the build folder as
// the tests' artefacts.
TEST_F(SceneEndToEnd, PicturesEachMainView) {
  struct Case {
    const char* name;
    std::string steps;  // from the tide, with the page drawn
    // The probe's view name once the steps are done; opening a star stays in the "scena" view.
    const char* view;
  } cases[] = {
      {"marea", "", "scena"},
      {"cielo",
       "document.querySelector('.stella-riga-testa').click();\n"
       "await until('la stella aperta', () => document.querySelector('.stella-dettaglio'));",
       "scena"},
      {"settimana",
       "await press(document.querySelector('.barra-viste'), 'Settimana');\n"
       "await until('la settimana', () => document.querySelector('.settimana "
       "canvas'));",
       "settimana"},
      {"impostazioni",
       "await press(document.querySelector('.barra-viste'), 'Impostazioni');\n"
       "await until('il modulo', () => document.getElementById('campo-motore'));",
       "impostazioni"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case waits for the tide and the sky, runs its steps, then pauses 300 ms before
    // returning the probe, which gives the page time to draw before the picture.
    const std::string run = script(
        "await until('la marea', () => rowOf('Mi mandi il preventivo?'));\n"
        "await until('il cielo', () => document.querySelector('.stella-riga'));\n" +
        c.steps +
        "\nawait sleep(300);\n"
        "return JSON.stringify(probe());");
    // One picture per case, named after the case, in the shots folder.
    const fs::path picture = shotsFolder() / (std::string(c.name) + ".png");
    // Each case launches its own scene on the same fixture home, so anything an earlier case wrote
    // to it is still there.
    auto result = testing::runScene(home_.path(), {.script = run, .shot = picture});
    ASSERT_TRUE(result.probe) << result.out;
    const json probe = json::parse(*result.probe, nullptr, false);
    ASSERT_TRUE(probe.is_object()) << *result.probe;
    EXPECT_EQ(probe.value("view", ""), c.view) << *result.probe;
    EXPECT_EQ(probe.value("errors", json()), json::array()) << *result.probe;
    expectPicture(result, picture);
    EXPECT_TRUE(result.quit) << result.out;
  }
}

}  // namespace
}  // namespace zirta
