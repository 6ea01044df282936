#include "zirta/main/read_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "testing/fixture_home.h"
#include "zirta/core/clock.h"
#include "zirta/platform/files.h"
#include "zirta/platform/preferences.h"
#include "zirta/scan/scan.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;

// A fake Claude Code in the home's ~/.local/bin that answers by what the message says.
void installClaude(const testing::FixtureHome& home) {
  home.write(
      ".local/bin/claude",
      "#!/bin/sh\nfor a in \"$@\"; do p=\"$a\"; done\n"
      "case \"$p\" in\n"
      "  *Richiamami*) echo '{\"chiede\": true, \"urgente\": true, \"cosa\": \"richiamarla\", "
      "\"bozza\": \"Ti chiamo tra cinque minuti.\"}';;\n"
      "  *) echo 'Lettura: {\"chiede\": true, \"cosa\": \"conferma per domani\", "
      "\"bozza\": \"Sì, alle otto va bene.\"}';;\n"
      "esac\n");
  fs::permissions(home.path() / ".local/bin/claude", fs::perms::owner_all, fs::perm_options::add);
}

// Two unread conversations in Messages, one of them urgent, read through the fake Claude.
void fillHome(testing::FixtureHome& home) {
  const double now = nowSeconds();
  home.addChat("+393331112222",
               {{.text = "Richiamami appena puoi, è urgente", .date = now - 7200}});
  home.addChat("+393334445555", {{.text = "Ci vediamo domani alle otto?", .date = now - 10800}});
  installClaude(home);
  EXPECT_TRUE(platform::Preferences(home.path()).set("agentEngine", "claude"));
}

std::vector<std::string> whoOf(const fs::path& home) {
  std::vector<std::string> who;
  Settings s = Settings::current(platform::Preferences(home));
  for (const Debt& d : scan(s, ScanContext(home)).debts) who.push_back(d.who);
  return who;
}

TEST(ReadCommand, PrintsEachDebtWithItsReadingAndItsWave) {
  Scan result;
  result.debts.push_back({.channel = "WhatsApp",
                          .who = "Anna",
                          .urgent = "scrive «subito»",
                          .asksWhat = "richiamarla",
                          .draft = "Ti chiamo ora."});
  result.debts.push_back({.channel = "Email", .who = "Bruno Neri"});
  std::ostringstream out;
  printReadings(out, result);
  EXPECT_EQ(out.str(),
            "WhatsApp · Anna [onda: scrive «subito»] → richiamarla | bozza: Ti chiamo ora.\n"
            "Email · Bruno Neri →  | bozza: \n");
}

TEST(ReadCommand, ReadsTheWaitingMessagesAndPrintsTheirReadings) {
  testing::FixtureHome home;
  fillHome(home);
  auto who = whoOf(home.path());
  ASSERT_EQ(who.size(), 2u);
  std::ostringstream out, progress;

  EXPECT_EQ(readCommand(out, home.path(), &progress), 0);

  EXPECT_EQ(out.str(), "Messaggi · " + who[0] +
                           " [onda: scrive «urgente»] → richiamarla | bozza: Ti chiamo tra cinque "
                           "minuti.\n"
                           "Messaggi · " +
                           who[1] + " → conferma per domani | bozza: Sì, alle otto va bene.\n");
  EXPECT_NE(progress.str().find("\rLettura dei messaggi: 0 di 2, ancora 12"), std::string::npos)
      << progress.str();
  EXPECT_NE(progress.str().find("\rLettura dei messaggi: 2 di 2, ancora "), std::string::npos);
  // The progress line is blanked out at the end, leaving the terminal clean.
  ASSERT_FALSE(progress.str().empty());
  EXPECT_EQ(progress.str().back(), '\r');
  EXPECT_TRUE(fs::exists(home.path() / ".local/share/orlea-zirta/letture.json"));
}

TEST(ReadCommand, WhileAnotherProcessReadsItPrintsTheReadingsThereAre) {
  testing::FixtureHome home;
  fillHome(home);
  auto who = whoOf(home.path());
  ASSERT_EQ(who.size(), 2u);
  fs::path lockPath = home.path() / ".local/share/orlea-zirta/letture.lock";
  fs::create_directories(lockPath.parent_path());
  int other = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  std::ostringstream out, progress;

  readCommand(out, home.path(), &progress);
  ::close(other);

  EXPECT_EQ(out.str(), "Messaggi · " + who[0] + " [onda: scrive «urgente»] →  | bozza: \n" +
                           "Messaggi · " + who[1] + " →  | bozza: \n");
  EXPECT_EQ(progress.str(), "Un'altra lettura è già in corso: mostro le letture che ci sono.\n");
}

}  // namespace
}  // namespace zirta
