// The scan's own statements against the plain reference statements: on generated homes, every
// source reader and the whole scan must give the same debts, field by field and in order, the
// same read counts and the same problems. ZIRTA_LARGE_HOME=FOLDER adds the benchmark's large
// home, made in FOLDER when it is not there yet (several minutes).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "testing/evolution_account.h"
#include "testing/fixture_home.h"
#include "testing/generated_home.h"
#include "testing/reference_statements.h"
#include "testing/thunderbird_profile.h"
#include "zirta/scan/scan.h"
#include "zirta/sources/calls.h"
#include "zirta/sources/evolution.h"
#include "zirta/sources/mail.h"
#include "zirta/sources/messages.h"
#include "zirta/sources/thunderbird.h"
#include "zirta/sources/whatsapp.h"
#include "zirta/sources/whatsapp_groups.h"

namespace zirta {
namespace {

using testing::referenceStatements;

std::string describe(const Debt& d) {
  char date[40];
  std::snprintf(date, sizeof date, "%.17g", d.date);
  return d.channel + " | " + d.who + " | " + d.text + " | " + date + " | " +
         (d.asks ? "asks" : "-") + " | " + std::to_string(d.unread) + " | " + d.handle + " | " +
         d.link + " | " + d.urgent + " | " + (d.mailUrgent ? "mailUrgent" : "-") + " | " +
         d.asksWhat + " | " + d.draft;
}

// Reports the first debt that differs rather than two whole lists.
void expectSameDebts(const std::vector<Debt>& reference, const std::vector<Debt>& own) {
  EXPECT_EQ(reference.size(), own.size());
  for (size_t i = 0; i < std::min(reference.size(), own.size()); ++i) {
    if (describe(reference[i]) != describe(own[i])) {
      ADD_FAILURE() << "debt " << i << "\n  reference: " << describe(reference[i])
                    << "\n  scan:      " << describe(own[i]);
      return;
    }
  }
}

using Reader = std::function<std::vector<Debt>(ScanContext&, const SourceStatements&)>;

// Each reader with the reference statements and with the scan's, then the whole scan.
void expectSameReadings(const std::filesystem::path& home, double now) {
  const std::vector<std::pair<const char*, Reader>> readers = {
      {"Messages", [](ScanContext& c, const SourceStatements& s) { return messagesDebts(c, s); }},
      {"WhatsApp", [](ScanContext& c, const SourceStatements& s) { return whatsappDebts(c, s); }},
      {"groups",
       [](ScanContext& c, const SourceStatements& s) {
         return whatsappGroupDebts(c, nameKey(testing::kGeneratedUserName), s);
       }},
      {"Mail", [](ScanContext& c, const SourceStatements& s) { return mailDebts(c, s); }},
      {"calls", [](ScanContext& c, const SourceStatements& s) { return callDebts(c, s); }},
      {"Thunderbird",
       [](ScanContext& c, const SourceStatements& s) {
         return thunderbirdDebts(c, thunderbirdRoots(c.home)[0], s);
       }},
      {"Evolution",
       [](ScanContext& c, const SourceStatements& s) { return evolutionDebts(c, s); }}};
  for (const auto& [name, read] : readers) {
    SCOPED_TRACE(name);
    ScanContext reference(home, now), own(home, now);
    expectSameDebts(read(reference, referenceStatements()), read(own, scanStatements()));
    EXPECT_EQ(reference.read, own.read);
    EXPECT_EQ(reference.problems, own.problems);
  }
  SCOPED_TRACE("scan");
  Scan reference = scan(Settings(), ScanContext(home, now), referenceStatements());
  Scan own = scan(Settings(), ScanContext(home, now));
  expectSameDebts(reference.debts, own.debts);
  EXPECT_EQ(reference.closed, own.closed);
  EXPECT_EQ(reference.read, own.read);
  EXPECT_EQ(reference.problems, own.problems);
}

TEST(SourceStatements, GiveTheReferenceDebtsOnGeneratedHomes) {
  const double now = std::floor(nowSeconds());
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    testing::FixtureHome home;
    testing::addGeneratedSources(home, seed, now);
    home.close();
    testing::ThunderbirdProfile profile(home.path());
    testing::addGeneratedThunderbird(profile, seed, now, 400, 20);
    profile.close();
    testing::EvolutionMailAccount account(
        home.path(), "generato",
        seed % 2 == 0 ? testing::EvolutionMailAccount::Layout::kFolderTables
                      : testing::EvolutionMailAccount::Layout::kMessagesTables);
    testing::addGeneratedEvolution(account, seed, now, 400, 20);
    account.close();
    expectSameReadings(home.path(), now);
  }
}

TEST(SourceStatements, GiveTheReferenceDebtsOnTheLargeHome) {
  const char* folder = std::getenv("ZIRTA_LARGE_HOME");
  if (folder == nullptr || *folder == '\0') {
    GTEST_SKIP() << "ZIRTA_LARGE_HOME names no folder for the large home";
  }
  const double now = testing::ensureLargeHome(folder, std::floor(nowSeconds()));
  expectSameReadings(folder, now);
}

}  // namespace
}  // namespace zirta
