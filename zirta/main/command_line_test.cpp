/*
 * Runs the built executable in a throwaway home and checks its standard output and exit status
 * against the dispatch in runCommandLine. The covered behaviour includes the precedence taken from
 * the order of kCommands, the window start when no option is recognised, and the usage on standard
 * error with status 2. It also covers the JSON and text reports, the store list, and the agent's
 * install and removal. Two tests instead call hoursOption and printTextReport directly, with a
 * fixed clock. Tests that reach the window empty DISPLAY and WAYLAND_DISPLAY, so no window can
 * open.
 */
#include "zirta/main/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "testing/temp_home.h"
#include "zirta/platform/preferences.h"

namespace zirta {
namespace {

// With both display variables empty, the window path prints exactly this on standard output and
// still ends with status 0.
const std::string kNoDisplayLine =
    "Orlea Zirta non può aprire la finestra: nessuno schermo disponibile. Per vedere chi aspetta "
    "una risposta usa «zirta --elenco» (o «zirta --json»).\n";

// Runs the executable with the temporary home's path and the inherited environment.
testing::RunResult zirta(const testing::TempHome& home, std::vector<std::string> args) {
  return testing::runProgram(testing::zirtaExe(), args, home.path());
}

// With no preferences file, the default sources are read and none is found: each gives one problem
// line. The keys come out in sorted order, indented by two spaces.
TEST(CommandLine, JsonReportOfAnEmptyHomeHasItsFiveKeysSortedAndIndented) {
  testing::TempHome home;
  auto run = zirta(home, {"--json"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "{\n"
            "  \"chiuse\": 0,\n"
            "  \"debiti\": 0,\n"
            "  \"domande\": 0,\n"
            "  \"elenco\": [],\n"
            "  \"problemi\": [\n"
            "    \"chat.db: non trovato in ~/Library/Messages\",\n"
            "    \"ChatStorage.sqlite: non trovato in ~/Library/Group "
            "Containers/group.net.whatsapp.WhatsApp.shared\",\n"
            "    \"Mail: nessuna cartella ~/Library/Mail/V*\",\n"
            "    \"CallHistory.storedata: non trovato in ~/Library/Application "
            "Support/CallHistoryDB\"\n"
            "  ]\n"
            "}\n");
}

TEST(CommandLine, TextReportWithNoDebtsPrintsTheCountsTheChannelsAndTheProblems) {
  testing::TempHome home;
  // Turns off every source but Messages, so the only problem line left is chat.db's. The channel
  // line still names WhatsApp, Gruppi and Email with 0, because feeds of the Mac stores are named
  // even when unread.
  home.write(".config/orlea-zirta/preferences.json",
             R"({"whatsapp": false, "groups": false, "mail": false, "calls": false})");
  // --elenco picks runMainPath; --ore 2.5 only sets minHours and changes nothing when there are no
  // debts.
  auto run = zirta(home, {"--elenco", "--ore", "2.5"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "Da leggere e da rispondere: 0 (0 con una domanda)\n"
            "Da leggere ma senza bisogno di risposta (grazie, ok, servizi), non contati: 0\n"
            "Conversazioni con messaggi da leggere: Messaggi 0, WhatsApp 0, Gruppi 0, Email 0\n"
            "\n"
            "! chat.db: non trovato in ~/Library/Messages\n");
}

// Where each store was looked for and what was found there, for three homes a newcomer may
// have: nothing at all, a damaged chat.db, a Mail index that is not a file.
TEST(CommandLine, TheStoreListAndTheReportGiveEachHomeItsOwnLine) {
  {
    testing::TempHome home;
    // The Mac stores first, each with where it was looked for, what is there and what to do;
    // the stores of other platforms follow them.
    const std::string list = zirta(home, {"--fonti", "--tutte"}).out;
    // Nothing in the home is readable, so the count is 0.
    EXPECT_TRUE(list.starts_with("Fonti: 0 leggibili su ")) << list;
    EXPECT_NE(
        list.find(
            "\nMessaggi: non trovata\n"
            "   cercata in ~/Library/Messages/chat.db\n"
            "   chat.db: non trovato in ~/Library/Messages\n"
            "   → Se usi Messaggi su questo computer, il suo database è di solito lì; se non lo "
            "usi, spegni la fonte in Impostazioni › Fonti.\n"
            "WhatsApp: non trovata\n"
            "   cercata in "
            "~/Library/Group Containers/group.net.whatsapp.WhatsApp.shared/ChatStorage.sqlite\n"
            "   ChatStorage.sqlite: non trovato in "
            "~/Library/Group Containers/group.net.whatsapp.WhatsApp.shared\n"
            "   → Se usi WhatsApp su questo computer, il suo database è di solito lì; se non lo "
            "usi, spegni la fonte in Impostazioni › Fonti.\n"
            "Mail: non trovata\n"
            "   cercata in ~/Library/Mail/V*/MailData/Envelope Index\n"
            "   Mail: nessuna cartella ~/Library/Mail/V*\n"),
        std::string::npos)
        << list;
    // Chatty belongs to a store of another platform: it comes after the Mac stores and gives only
    // where it was looked for.
    EXPECT_NE(
        list.find("\nChatty: non trovata\n   cercata in ~/.purple/chatty/db/chatty-history.db\n"),
        std::string::npos)
        << list;
  }
  // Each row is a home holding one damaged store; the same problem text must appear both in the
  // list and in the report.
  const struct {
    const char* file;     // under the home; a name ending in "/" is a folder
    const char* heading;  // the store's line in the list
    const char* problem;  // the same in the list and in the report
  } homes[] = {
      {"Library/Messages/chat.db", "Messaggi: non è un database", "chat.db: non è un database"},
      {"Library/Mail/V10/MailData/Envelope Index/", "Mail: non è un file regolare",
       "Envelope Index: non è un file regolare"},
  };
  for (const auto& h : homes) {
    SCOPED_TRACE(h.file);
    testing::TempHome home;
    std::string file = h.file;
    // A trailing slash makes a folder where the store expects a file. The slash is then dropped,
    // so "Library/Mail/V10/MailData/Envelope Index/" matches the "trovata:" line as ".../Envelope
    // Index".
    if (file.ends_with('/')) {
      std::filesystem::create_directories(home.path() / file);
      file.pop_back();
    } else {
      // A file that exists but holds only zero bytes, so it is found yet cannot open as a
      // database.
      home.write(file, std::string(4096, '\0'));
    }
    const std::string list = zirta(home, {"--fonti", "--tutte"}).out;
    EXPECT_NE(list.find(std::string(h.heading) + "\n"), std::string::npos) << list;
    // The found path is printed in full, not shortened with "~".
    EXPECT_NE(list.find("   trovata: " + (home.path() / file).string() + "\n"), std::string::npos)
        << list;
    EXPECT_NE(list.find("   " + std::string(h.problem) + "\n"), std::string::npos) << list;
    const std::string report = zirta(home, {"--elenco"}).out;
    EXPECT_NE(report.find("! " + std::string(h.problem) + "\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("non trovato"), std::string::npos) << report;
  }
}

// Without a display the window cannot open, and says so.
TEST(CommandLine, WithoutARecognisedOptionTheWindowStarts) {
  testing::TempHome home;
  // None of these selects a command: "elenco" lacks a dash, and the others are toolkit options
  // that toolkitOption lets through. So windowOrUsage starts the window each time.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"elenco"}, {"--gapplication-replace"}, {"--display=:9", "--gtk-debug=all"}}) {
    SCOPED_TRACE(args.empty() ? "" : args[0]);
    auto run = testing::runProgram(testing::zirtaExe(), args, home.path(),
                                   {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kNoDisplayLine);
  }
}

// What the program writes on standard error alone, and its status.
testing::RunResult errorsOf(const testing::TempHome& home, const std::vector<std::string>& args) {
  // sh gets the executable as $0 and the arguments as $@. "2>&1" first points standard error at
  // the captured pipe, then ">/dev/null" discards standard output; in the other order both would
  // be discarded.
  std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" 2>&1 >/dev/null", testing::zirtaExe()};
  shell.insert(shell.end(), args.begin(), args.end());
  return testing::runProgram("/bin/sh", shell, home.path(),
                             {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
}

// Among the cases, the escape byte in an option prints as a space through terminalText, and
// options are matched case by case. windowOrUsage skips the word after "--ore", so "-5" is not
// taken for an option, and "--gapplication-replace" is a toolkit option; both lists end as "--ore"
// alone.
TEST(CommandLine, AnUnknownOptionOrHoursAloneGiveTheUsageOnStandardErrorAndStatusTwo) {
  testing::TempHome home;
  const struct {
    std::vector<std::string> args;
    std::string first;
  } cases[] = {
      {{"--xyz"}, "opzione sconosciuta: --xyz\n"},
      {{"elenco", "-json"}, "opzione sconosciuta: -json\n"},
      {{"--ELENCO"}, "opzione sconosciuta: --ELENCO\n"},
      {{"-\x1b[2J"}, "opzione sconosciuta: - [2J\n"},
      {{"--ore", "5"}, "--ore vale solo insieme a --elenco, --json, --notifica o --orlea\n"},
      {{"--ore", "-5", "--gapplication-replace"},
       "--ore vale solo insieme a --elenco, --json, --notifica o --orlea\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    auto run = testing::runProgram(testing::zirtaExe(), c.args, home.path(),
                                   {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    // Standard output stays empty: the message and the usage go only to standard error.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    auto errors = errorsOf(home, c.args);
    EXPECT_EQ(errors.status, 2);
    // The error line, then a blank line, then the usage's first line.
    EXPECT_TRUE(errors.out.starts_with(c.first + "\nUso: zirta [OPZIONE]\n")) << errors.out;
  }
  // With a recognised option the rest is ignored.
  auto report = zirta(home, {"--xyz", "--json"});
  EXPECT_EQ(report.status, 0);
  EXPECT_NE(report.out.find("\"debiti\": 0"), std::string::npos) << report.out;
}

TEST(CommandLine, HelpAndVersionComeBeforeEveryOtherOption) {
  testing::TempHome home;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"--aiuto"}, {"--json", "--aiuto"}, {"--version", "--help"}}) {
    SCOPED_TRACE(args[0]);
    auto run = zirta(home, args);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("Uso: zirta [OPZIONE]\n")) << run.out;
    for (const char* option :
         {"--elenco", "--json", "--ore N", "--notifica", "--orlea", "--fonti", "--schema",
          "--settimana", "--leggi", "--stelle", "--installa", "--disinstalla", "--version"}) {
      EXPECT_NE(run.out.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    }
    // The usage tail names the preferences file for this home.
    EXPECT_NE(run.out.find("Impostazioni: " + platform::Preferences(home.path()).path().string()),
              std::string::npos);
  }
  auto version = zirta(home, {"--schema", "--version"});
  EXPECT_EQ(version.status, 0);
  // "--version" precedes "--schema" in the table. The plain form shows that buildNumber gave 0 for
  // this executable.
  EXPECT_EQ(version.out, std::string("Orlea Zirta ") + ZIRTA_VERSION + "\n");
  // The help printed nothing into the home.
  EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

// systemctl finds no user manager here: the files are written all the same and the timer starts
// at the next login.
TEST(CommandLine, InstallaPutsTheAgentInPlaceAndDisinstallaTakesItAway) {
  testing::TempHome home;
  // A runtime folder that does not exist and an empty bus address leave systemctl with no user
  // manager to reach.
  const std::map<std::string, std::string> noManager = {
      {"XDG_RUNTIME_DIR", (home.path() / "run").string()}, {"DBUS_SESSION_BUS_ADDRESS", ""}};
  // "--installa" comes before "--json" in the table, so only the install runs.
  auto install =
      testing::runProgram(testing::zirtaExe(), {"--installa", "--json"}, home.path(), noManager);
  EXPECT_EQ(install.status, 0);
  const std::string units = (home.path() / ".config/systemd/user").string();
  // Without a manager the registration fails, so the not-registered line appears between the
  // journal line and the desktop entry line.
  EXPECT_EQ(install.out,
            "Agente in sottofondo: " + units + "/local.orlea.zirta.timer avvia «" +
                testing::zirtaExe() +
                " --orlea» ogni 2 minuti\n"
                "Quello che stampa va nel registro: journalctl --user -u local.orlea.zirta\n"
                "systemctl --user non ha risposto: il timer partirà al prossimo accesso\n"
                "Nel menu delle applicazioni: " +
                (home.path() / ".local/share/applications/local.orlea.zirta.desktop").string() +
                ", con l'icona in 9 misure\n");
  EXPECT_TRUE(std::filesystem::exists(units + "/local.orlea.zirta.service"));
  auto remove = testing::runProgram(testing::zirtaExe(), {"--disinstalla"}, home.path(), noManager);
  EXPECT_EQ(remove.status, 0);
  // systemctl may take the timer's link away itself, without a manager.
  EXPECT_TRUE(remove.out.starts_with("Agente in sottofondo, voce del menu e icona tolti (1"))
      << remove.out;
  for (const std::string& file :
       {units + "/local.orlea.zirta.service", units + "/local.orlea.zirta.timer",
        units + "/timers.target.wants/local.orlea.zirta.timer",
        (home.path() / ".local/share/applications/local.orlea.zirta.desktop").string()}) {
    // symlink_status makes a dangling timer link count as still present.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file))) << file;
  }
}

TEST(CommandLine, ReportOptionsWinOverTheMainPath) {
  testing::TempHome home;
  // --schema wins over --json. What is printed carries the scan's problem lines, but no JSON.
  auto run = zirta(home, {"--json", "--schema", "altro"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.find("\"debiti\""), std::string::npos);
  EXPECT_NE(run.out.find("! Mail: nessuna cartella ~/Library/Mail/V*"), std::string::npos);
  // --leggi reads nothing on an empty home and prints no report.
  auto read = zirta(home, {"--json", "--leggi"});
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(read.out, "");
  // --schema comes before --fonti, whatever the order on the command line.
  EXPECT_EQ(zirta(home, {"--fonti", "--schema"}).out.find("non leggibile"), std::string::npos);
  EXPECT_NE(zirta(home, {"--fonti"}).out.find("WhatsApp: database non leggibile"),
            std::string::npos);
}

// The args begin with the program name, as the process list does. "2.5h" fails because from_chars
// must reach the end of the value. "nan" parses but fails isfinite. "-1" passes, since no range is
// checked.
TEST(CommandLine, OreTakesTheFirstOccurrenceWhenItIsANumber) {
  struct Case {
    std::vector<std::string> args;
    std::optional<double> expected;
  } cases[] = {
      {{"zirta", "--elenco", "--ore", "2.5"}, 2.5},
      {{"zirta", "--ore", "3", "--ore", "7"}, 3},
      {{"zirta", "--elenco", "--ore"}, std::nullopt},
      {{"zirta", "--ore", "abc"}, std::nullopt},
      {{"zirta", "--ore", "2.5h"}, std::nullopt},
      {{"zirta", "--ore", "nan"}, std::nullopt},
      {{"zirta", "--ore", "-1"}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(hoursOption(c.args), c.expected);
  }
}

TEST(CommandLine, TextReportLinesOfDebts) {
  Scan scan;
  // The count for "Chiamate" is never named in the channel line. WhatsApp and Gruppi show 0
  // because they are Mac feeds that were not read.
  scan.read = {{"Messaggi", 2}, {"Email", 1}, {"Chiamate", 4}};
  scan.closed = 1;
  // A fixed now makes the ages exact: 3 h before prints "3 h", and 50 h before prints "da 2
  // giorni".
  const double now = 1'800'000'000;
  Debt call{.channel = "Chiamate",
            .who = "Anna",
            .text = "Ti ha chiamato alle 10:02",
            .date = now - 3 * 3600,
            .asks = true};
  // "Messaggistica" has 13 characters and is cut to "Messaggis". "Chiamate" has 8 and gets one
  // space of padding, hence the two spaces before "Anna". The newline in the text prints as a
  // space.
  Debt longChannel{.channel = "Messaggistica",
                   .who = "Luca",
                   .text = "riga\nseconda",
                   .date = now - 50 * 3600,
                   .asks = false};
  longChannel.unread = 4;
  scan.debts = {call, longChannel};
  scan.problems = {"SQL: no such table: x"};
  std::ostringstream out;
  // Only the start of the heading is checked, because its date and time follow the local zone.
  printTextReport(out, scan, "sera", now);
  std::string text = out.str();
  EXPECT_TRUE(text.starts_with("— orlea della sera, ")) << text;
  EXPECT_NE(
      text.find("\nDa leggere e da rispondere: 2 (1 con una domanda)\n"
                "Da leggere ma senza bisogno di risposta (grazie, ok, servizi), non contati: 1\n"
                "Conversazioni con messaggi da leggere: Messaggi 2, WhatsApp 0, Gruppi 0, Email 1\n"
                "\n"
                "? Chiamate  Anna — 1 da leggere, 3 h\n"
                "    «Ti ha chiamato alle 10:02»\n"
                "· Messaggis Luca — 4 da leggere, da 2 giorni\n"
                "    «riga seconda»\n"
                "! SQL: no such table: x\n"),
      std::string::npos)
      << text;
}

}  // namespace
}  // namespace zirta
