// The program end to end on homes with a Signal Desktop store made by the SQLCipher shell, keyed
// through a private keyring as Signal keys it, beside a Mac store read with the system SQLite.

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "testing/fixture_home.h"
#include "testing/private_keyring.h"
#include "testing/signal_store.h"
#include "testing/temp_home.h"
#include "zirta/core/clock.h"

namespace zirta {
namespace {

using nlohmann::json;
using testing::SignalMessage;

// Seconds in an hour; used to place the test messages at whole hours before now.
constexpr double kHour = 3600;
const std::string kPassword = "Signal-Safe-Storage-4f2a";

// Now is floored to whole seconds, so sentAt is a whole number of milliseconds. The message is
// received 900 ms after it was sent.
SignalMessage in(const std::string& conversation, const std::string& body, double hours) {
  const double now = std::floor(nowSeconds());
  SignalMessage m;
  m.conversationId = conversation;
  m.body = body;
  m.sentAt = static_cast<int64_t>((now - hours * kHour) * 1000);
  m.receivedAtMs = m.sentAt + 900;
  m.readStatus = 1;
  return m;
}

// Keeps only the entries of "problemi" that mention Signal.
std::vector<std::string> signalProblems(const json& report) {
  std::vector<std::string> lines;
  for (const json& p : report["problemi"]) {
    if (p.get<std::string>().find("Signal") != std::string::npos) lines.push_back(p);
  }
  return lines;
}

// A home with Signal keyed through the keyring, and a WhatsApp chat read with the system SQLite.
bool makeHome(const testing::FixtureHome& home) {
  // Wraps the test key with the keyring password. The result is empty when openssl is missing, and
  // the caller then skips the test.
  std::optional<std::string> wrapped = testing::safeStorageWrap(kPassword, testing::kSignalTestKey);
  if (!wrapped) return false;
  const std::string config = R"({"encryptedKey": ")" + testing::hexOf(*wrapped) +
                             R"(", "safeStorageBackend": "gnome_libsecret"})";
  // A group message that mentions the user, two hours old.
  SignalMessage mention = in("gruppo", "@Tu vieni?", 2);
  mention.mentionsMe = 1;
  return testing::writeSignalHome(
      home.path(),
      {{.id = "anna", .profileFullName = "Anna Rossi", .e164 = "+393331111111"},
       {.id = "gruppo", .type = "group", .json = R"({"name": "Coro"})"}},
      {in("anna", "Mi mandi il file?", 3), mention}, testing::kSignalTestKey,
      testing::kSignalSchemaVersion, config);
}

TEST(SignalEndToEnd, ReportsTheDebtsAndTheStoreKeyedThroughTheKeyring) {
  testing::PrivateKeyring keyring;
  if (!keyring.started()) GTEST_SKIP() << keyring.problem();
  // Stores the password in the private keyring under the attributes given here.
  ASSERT_EQ(keyring.secretTool({"store", "--label=Signal Safe Storage", "xdg:schema",
                                "chrome_libsecret_os_crypt_password_v2", "application", "Signal"},
                               kPassword),
            0);
  testing::FixtureHome home;
  if (!makeHome(home)) GTEST_SKIP() << "openssl is not available";
  home.addWhatsAppChat({.jid = "393332222222@s.whatsapp.net", .name = "Bruno", .unread = 1},
                       {{.text = "Ci sei?", .date = std::floor(nowSeconds()) - 4 * kHour}});
  home.close();

  // Runs the built executable with the keyring's environment, so the keyring lookup goes to the
  // private keyring.
  testing::RunResult run =
      testing::runProgram(testing::zirtaExe(), {"--json"}, home.path(), keyring.environment());
  ASSERT_EQ(run.status, 0) << run.out;
  json report = json::parse(run.out);
  std::vector<std::string> debts;
  for (const json& d : report["elenco"]) {
    debts.push_back(d["canale"].get<std::string>() + "|" + d["chi"].get<std::string>());
  }
  // Sorted, so the check does not depend on the report's order.
  std::sort(debts.begin(), debts.end());
  // The mention shows as channel "Gruppo" under the group's name, and the direct chat shows under
  // its profile name.
  EXPECT_EQ(debts, (std::vector<std::string>{"Gruppo|Coro", "Signal|Anna Rossi", "WhatsApp|Bruno"}))
      << run.out;
  EXPECT_EQ(signalProblems(report), std::vector<std::string>{});

  testing::RunResult sources =
      testing::runProgram(testing::zirtaExe(), {"--fonti"}, home.path(), keyring.environment());
  EXPECT_NE(sources.out.find(" h fa, chat con non letti: 1, gruppi con non letti: 1\n"),
            std::string::npos)
      << sources.out;
  EXPECT_NE(sources.out.find("chiave da portachiavi (gnome_libsecret), SQLCipher 4."),
            std::string::npos)
      << sources.out;

  testing::RunResult text =
      testing::runProgram(testing::zirtaExe(), {"--elenco"}, home.path(), keyring.environment());
  EXPECT_NE(text.out.find(", Signal 1"), std::string::npos) << text.out;

  // Locked, the keyring is never asked to unlock: the run says so and goes on with the rest.
  ASSERT_TRUE(keyring.lockDefault());
  // The last argument is 60. The program must finish without being cut short, because a locked
  // keyring must never make it wait for a prompt.
  testing::RunResult locked =
      testing::runProgram(testing::zirtaExe(), {"--json"}, home.path(), keyring.environment(), 60);
  EXPECT_FALSE(locked.stopped) << "a read waited for a prompt";
  json lockedReport = json::parse(locked.out);
  // Only the WhatsApp debt remains, and Signal's only problem is the locked keyring.
  EXPECT_EQ(lockedReport["elenco"].size(), 1u) << locked.out;
  EXPECT_EQ(signalProblems(lockedReport),
            std::vector<std::string>{"Signal: portachiavi bloccato, sbloccalo per leggere Signal"})
      << locked.out;
}

TEST(SignalEndToEnd, AHomeWithoutSignalNamesItNowhere) {
  testing::FixtureHome home;
  home.addWhatsAppChat({.jid = "393332222222@s.whatsapp.net", .name = "Bruno", .unread = 1},
                       {{.text = "Ci sei?", .date = std::floor(nowSeconds()) - 4 * kHour}});
  home.close();
  // Without a Signal store, no report mode mentions Signal at all.
  for (const char* option : {"--elenco", "--fonti", "--json"}) {
    SCOPED_TRACE(option);
    testing::RunResult run = testing::runProgram(testing::zirtaExe(), {option}, home.path());
    EXPECT_EQ(run.out.find("Signal"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace zirta
