#include "zirta/main/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "testing/temp_home.h"
#include "zirta/platform/preferences.h"

namespace zirta {
namespace {

const std::string kNoDisplayLine =
    "Orlea Zirta non può aprire la finestra: nessuno schermo disponibile. Per vedere chi aspetta "
    "una risposta usa «zirta --elenco» (o «zirta --json»).\n";

testing::RunResult zirta(const testing::TempHome& home, std::vector<std::string> args) {
  return testing::runProgram(testing::zirtaExe(), args, home.path());
}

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
            "    \"chat.db: unable to open database file\",\n"
            "    \"ChatStorage.sqlite: unable to open database file\",\n"
            "    \"ChatStorage.sqlite: unable to open database file\",\n"
            "    \"Mail: nessuna cartella ~/Library/Mail/V*\",\n"
            "    \"CallHistory.storedata: unable to open database file\"\n"
            "  ]\n"
            "}\n");
}

TEST(CommandLine, TextReportWithNoDebtsPrintsTheCountsTheChannelsAndTheProblems) {
  testing::TempHome home;
  home.write("Library/Preferences/local.orlea.zirta.json",
             R"({"whatsapp": false, "groups": false, "mail": false, "calls": false})");
  auto run = zirta(home, {"--elenco", "--ore", "2.5"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "Da leggere e da rispondere: 0 (0 con una domanda)\n"
            "Da leggere ma senza bisogno di risposta (grazie, ok, servizi), non contati: 0\n"
            "Conversazioni con messaggi da leggere: Messaggi 0, WhatsApp 0, Gruppi 0, Email 0\n"
            "\n"
            "! chat.db: unable to open database file\n");
}

// Without a display the window cannot open, and says so.
TEST(CommandLine, WithoutARecognisedOptionTheWindowStarts) {
  testing::TempHome home;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"elenco", "-json"}, {"--ore", "5"}, {"--ELENCO"}, {"--gapplication-replace"}}) {
    SCOPED_TRACE(args.empty() ? "" : args[0]);
    auto run = testing::runProgram(testing::zirtaExe(), args, home.path(),
                                   {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kNoDisplayLine);
  }
}

TEST(CommandLine, ReportOptionsWinOverTheMainPath) {
  testing::TempHome home;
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
  scan.read = {{"Messaggi", 2}, {"Email", 1}, {"Chiamate", 4}};
  scan.closed = 1;
  const double now = 1'800'000'000;
  Debt call{.channel = "Chiamate",
            .who = "Anna",
            .text = "Ti ha chiamato alle 10:02",
            .date = now - 3 * 3600,
            .asks = true};
  Debt longChannel{.channel = "Messaggistica",
                   .who = "Luca",
                   .text = "riga\nseconda",
                   .date = now - 50 * 3600,
                   .asks = false};
  longChannel.unread = 4;
  scan.debts = {call, longChannel};
  scan.problems = {"SQL: no such table: x"};
  std::ostringstream out;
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
