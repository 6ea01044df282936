/*
 * Tests of the reading report. printReadings is checked alone on a hand-made scan. readCommand is
 * run on fixture homes where a shell script stands in for Claude Code. The cases cover a full read
 * with its progress line, a run while the reading lock is already held, and the closing lines for
 * failed readings, readings left over and an engine that cannot read.
 */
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
  // The loop keeps only the last argument in p, so the script matches on whatever is passed last.
  // The second answer puts words before its JSON object, and the full-run test still expects that
  // reading in the report.
  home.write(
      ".local/bin/claude",
      "#!/bin/sh\nfor a in \"$@\"; do p=\"$a\"; done\n"
      "case \"$p\" in\n"
      "  *Richiamami*) echo '{\"chiede\": true, \"urgente\": true, \"cosa\": \"richiamarla\", "
      "\"bozza\": \"Ti chiamo tra cinque minuti.\"}';;\n"
      "  *) echo 'Lettura: {\"chiede\": true, \"cosa\": \"conferma per domani\", "
      "\"bozza\": \"Sì, alle otto va bene.\"}';;\n"
      "esac\n");
  // Adds the owner's read, write and execute bits to whatever bits the file already has, so the
  // script can be run.
  fs::permissions(home.path() / ".local/bin/claude", fs::perms::owner_all, fs::perm_options::add);
}

// Two unread conversations in Messages, one of them urgent, read through the fake Claude.
void fillHome(testing::FixtureHome& home) {
  const double now = nowSeconds();
  home.addChat("+393331112222",
               {{.text = "Richiamami appena puoi, è urgente", .date = now - 7200}});
  home.addChat("+393334445555", {{.text = "Ci vediamo domani alle otto?", .date = now - 10800}});
  installClaude(home);
  // With the Claude engine chosen, noEngineLine only looks for claudeCodePath and never asks after
  // the on-device model.
  EXPECT_TRUE(platform::Preferences(home.path()).set("agentEngine", "claude"));
}

// Runs the same scan that readCommand runs, so the expected lines use the names in the scan's own
// order and spelling instead of names written into the test.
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
  // A debt with only channel and name: no wave bracket, but the arrow and "bozza:" are still
  // printed around empty fields.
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
  // The first draw comes with almost all of the 120-second budget left. Its ceiling shows as 120,
  // and the test matches it on its first two digits.
  EXPECT_NE(progress.str().find("\rLettura dei messaggi: 0 di 2, ancora 12"), std::string::npos)
      << progress.str();
  EXPECT_NE(progress.str().find("\rLettura dei messaggi: 2 di 2, ancora "), std::string::npos);
  // The progress line is blanked out at the end, leaving the terminal clean.
  ASSERT_FALSE(progress.str().empty());
  // The ProgressLine destructor ends with '\r', then spaces as wide as the widest line drawn, then
  // '\r'. The stream therefore ends on that last '\r'.
  EXPECT_EQ(progress.str().back(), '\r');
  EXPECT_TRUE(fs::exists(home.path() / ".local/share/orlea-zirta/letture.json"));
}

// flock locks belong to the open file description, so this descriptor conflicts with the lock that
// readCommand asks for, even inside the same process.
TEST(ReadCommand, WhileAnotherProcessReadsItPrintsTheReadingsThereAre) {
  testing::FixtureHome home;
  fillHome(home);
  auto who = whoOf(home.path());
  ASSERT_EQ(who.size(), 2u);
  fs::path lockPath = home.path() / ".local/share/orlea-zirta/letture.lock";
  fs::create_directories(lockPath.parent_path());
  int other = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0644);
  // LOCK_NB makes the test fail at once if the lock cannot be taken, instead of blocking.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  std::ostringstream out, progress;

  readCommand(out, home.path(), &progress);
  ::close(other);

  // With no readings, each debt prints empty fields. The wave still appears because urgency comes
  // from the scan, not the model. Both debts count as left to read.
  EXPECT_EQ(out.str(), "Messaggi · " + who[0] + " [onda: scrive «urgente»] →  | bozza: \n" +
                           "Messaggi · " + who[1] + " →  | bozza: \n" +
                           "Ancora da leggere: 2, alla prossima lettura.\n");
  // No progress was ever reported, so ProgressLine's width stays 0 and its destructor writes
  // nothing. The busy line is the only thing in the stream.
  EXPECT_EQ(progress.str(), "Un'altra lettura è già in corso: mostro le letture che ci sono.\n");
}

// What could not be read is said after the readings: how many failed and why, how many are
// left for the next run; with no engine that can read, one line instead of empty readings.
TEST(ReadCommand, SaysWhatFailedWhatIsLeftAndWhenNobodyCanRead) {
  testing::FixtureHome home;
  const double now = nowSeconds();
  // The oldest is read first, and this Claude gives no reading of it.
  home.addChat("+393330000100", {{.text = "Rotto?", .date = now - 90000}});
  // Seven more chats, two hours old and one minute apart, so the report has eight debts in all.
  for (int i = 0; i < 7; ++i) {
    home.addChat("+39333000010" + std::to_string(i + 1),
                 {{.text = "Ci sei?", .date = now - 7200 - 60 * i}});
  }
  home.write(".local/bin/claude",
             "#!/bin/sh\nfor a in \"$@\"; do p=\"$a\"; done\n"
             "case \"$p\" in *Rotto*) echo 'non so';; *) echo '{\"chiede\": true, \"cosa\": "
             "\"sapere se ci sei\", \"bozza\": \"Sì.\"}';; esac\n");
  fs::permissions(home.path() / ".local/bin/claude", fs::perms::owner_all, fs::perm_options::add);
  platform::Preferences store(home.path());
  // Claude Code is chosen. The local model's address gets no answer, and the later cases print
  // this address.
  ASSERT_TRUE(
      store.update({{"agentEngine", "claude"}, {"modelloLocale", "http://127.0.0.1:9/v1"}}));

  std::ostringstream out;
  EXPECT_EQ(readCommand(out, home.path(), nullptr), 0);
  const std::string report = out.str();
  // The failed debt is not among those left, because leftToRead skips failures newer than
  // kReadingRetryAfter. The two left have neither a reading nor a failure.
  EXPECT_TRUE(report.ends_with(
      "Non lette: 1, Claude Code non ha dato una lettura valida; le riprovo tra 6 ore.\n"
      "Ancora da leggere: 2, alla prossima lettura.\n"))
      << report;

  // The on-device model chosen, no server answering: Claude Code is there, then not.
  ASSERT_TRUE(store.set("agentEngine", "apple"));
  std::ostringstream silent;
  EXPECT_EQ(readCommand(silent, home.path(), nullptr), 0);
  EXPECT_EQ(silent.str(),
            "Nessuno può leggere ora: il modello locale non risponde a http://127.0.0.1:9/v1. "
            "Claude Code c'è: sceglilo in Impostazioni.\n");
  // Without the script, claudeCodePath finds nothing and the line switches to kNoEngineReady.
  fs::remove(home.path() / ".local/bin/claude");
  std::ostringstream nobody;
  EXPECT_EQ(readCommand(nobody, home.path(), nullptr), 0);
  EXPECT_EQ(nobody.str(),
            "Nessuno può leggere ora: il modello locale non risponde a http://127.0.0.1:9/v1 e "
            "Claude Code non si trova (~/.local/bin, /opt/homebrew/bin, /usr/local/bin, PATH). "
            "Scegli chi legge in Impostazioni.\n");
}

}  // namespace
}  // namespace zirta
