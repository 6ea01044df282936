/*
 * Tests the encrypted backup end to end. First parseKeybag reads a bag from the test writer and
 * hand-built block streams. Then a backup encrypted with a known password must stay closed to a
 * wrong password and open to the right one. block and number build keybag bytes by hand,
 * EncryptedPhone builds one encrypted backup per test, and modeOf reads the permission bits of the
 * decrypted cache. The last test runs the program itself against a private keyring and is skipped
 * when that keyring does not start.
 */
#include "zirta/sources/iphone_encryption.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/fixture_home.h"
#include "testing/iphone_backup_writer.h"
#include "testing/private_keyring.h"
#include "testing/temp_home.h"
#include "zirta/core/json_text.h"
#include "zirta/platform/keychain.h"
#include "zirta/sources/iphone_sources.h"
#include "zirta/sources/keybag.h"

namespace zirta {
namespace {

using testing::FixtureHome;
using testing::IPhoneBackupWriter;
using testing::Store;

constexpr double kHour = 3600;

// Truncated to a whole second; each test takes it once and passes the same t to every fixture and
// context.
double now() { return std::floor(nowSeconds()); }

// A tagged block of a keybag.
std::string block(const char* tag, const std::string& value) {
  // Four tag bytes, then the value's length as four big-endian bytes, then the value:
  // block("WRAP", number(0)) gives "WRAP", bytes 0,0,0,4, then four zero bytes. std::string(tag,
  // 4) reads exactly four characters, so every tag must have four.
  std::string out(tag, 4);
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += static_cast<char>((value.size() >> shift) & 0xFF);
  }
  return out + value;
}
std::string number(uint32_t value) {
  std::string out;
  // Big-endian, most significant byte first: number(10000) gives 0x00, 0x00, 0x27, 0x10.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
  return out;
}

TEST(Keybag, ReadsTheHeaderAndTheClassKeysAndRefusesTooMuchWork) {
  std::map<uint32_t, std::string> keys;
  // With no keys given, the bag still parses to four classes, the third with protection class 3
  // and a 40-byte wrapped key, as asserted below.
  const std::string bag = IPhoneBackupWriter::keybag("segreta", 10, 100, keys);
  auto parsed = parseKeybag(bag);
  ASSERT_TRUE(std::holds_alternative<Keybag>(parsed));
  const Keybag& keybag = std::get<Keybag>(parsed);
  EXPECT_EQ(keybag.iterations, 10u);
  EXPECT_EQ(keybag.slowIterations, 100u);
  EXPECT_EQ(keybag.salt.size(), 20u);
  ASSERT_EQ(keybag.classes.size(), 4u);
  EXPECT_EQ(keybag.classes[2].protectionClass, 3u);
  EXPECT_EQ(keybag.classes[2].wrappedKey.size(), 40u);

  // Every hand-built case shares header and aClass, so each fault comes from one change to the
  // rounds blocks or to the length.
  const std::string header = block("UUID", std::string(16, 'u')) + block("WRAP", number(0)) +
                             block("SALT", std::string(20, 's'));
  const std::string aClass = block("UUID", std::string(16, 'c')) + block("CLAS", number(1)) +
                             block("WRAP", number(2)) + block("WPKY", std::string(40, 'k'));
  // The cases mark the limits. 10000 ITER rounds and 10000000 DPIC rounds parse, and one more of
  // either gives kTooMuchWork. A cut block, a length of 0xFFFFFFFF, no class, a class without CLAS
  // and empty input all give kMalformed.
  const struct {
    const char* name;
    std::string bytes;
    std::optional<KeybagFault> fault;
  } cases[] = {
      {"as iOS writes it",
       header + block("ITER", number(10000)) + block("DPIC", number(10000000)) +
           block("DPSL", std::string(20, 'd')) + aClass,
       std::nullopt},
      {"more rounds than iOS", header + block("ITER", number(10001)) + aClass,
       KeybagFault::kTooMuchWork},
      {"more slow rounds than iOS",
       header + block("ITER", number(10)) + block("DPIC", number(10000001)) +
           block("DPSL", std::string(20, 'd')) + aClass,
       KeybagFault::kTooMuchWork},
      {"cut in a block", bag.substr(0, bag.size() - 3), KeybagFault::kMalformed},
      {"a length past the end", header + "ITER\xff\xff\xff\xff", KeybagFault::kMalformed},
      {"no class keys", header + block("ITER", number(10)), KeybagFault::kMalformed},
      {"a class without its number",
       header + block("ITER", number(10)) + block("UUID", std::string(16, 'c')),
       KeybagFault::kMalformed},
      {"nothing", "", KeybagFault::kMalformed},
  };
  for (const auto& c : cases) {
    // All cases run in one loop, so the trace names the failing one.
    SCOPED_TRACE(c.name);
    auto result = parseKeybag(c.bytes);
    if (c.fault) {
      // ASSERT stops this case before std::get could throw on the wrong alternative.
      ASSERT_TRUE(std::holds_alternative<KeybagFault>(result));
      EXPECT_EQ(std::get<KeybagFault>(result), *c.fault);
    } else {
      EXPECT_TRUE(std::holds_alternative<Keybag>(result));
    }
  }
}

// The phone holds one message two hours old and one call one hour old. The backup is dated three
// hours back and holds only the Messages and call history databases. It is encrypted last, with
// the password the tests use.
struct EncryptedPhone {
  FixtureHome phone;
  testing::TempHome home;
  std::optional<IPhoneBackupWriter> backup;
  explicit EncryptedPhone(double t) {
    phone.addChat("+393331234567", {{.text = "ci sei?", .date = t - 2 * kHour}});
    phone.addCall({.address = "+393470000000", .date = t - kHour});
    phone.close();
    backup.emplace(home.path() / "iPhone", t - 3 * kHour);
    backup->addFile(kBackupMessages.domain, kBackupMessages.relativePath,
                    phone.dbPath(Store::Messages));
    backup->addFile(kBackupCalls.domain, kBackupCalls.relativePath, phone.dbPath(Store::Calls));
    backup->encrypt("segreta");
  }
};

// Permission bits only; 0 when stat fails, so a missing path fails the 0700 and 0600 expectations.
mode_t modeOf(const std::filesystem::path& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

TEST(EncryptedBackup, OpensWithTheRightPasswordOnlyAndThenGivesTheCallHistory) {
  // An empty private keyring, if one starts: libsecret keeps the first bus a process uses.
  testing::sharedKeyring();
  // Clears any stored password so the first scan cannot unlock the backup from the keyring.
  platform::deleteSecret(kSecretService, kBackupPasswordAccount);
  const double t = now();
  EncryptedPhone phone(t);
  ScanContext context(phone.home.path(), t);
  std::optional<IPhoneBackup> backup = findIPhoneBackup(context);
  ASSERT_TRUE(backup);
  ASSERT_TRUE(backup->encrypted);
  // Computed before unlocking, so the test can check that a wrong password leaves no Manifest.db
  // there.
  const std::filesystem::path cache = backupCacheFolder(phone.home.path(), *backup);

  // Before any password: the backup says what it needs, and gives nothing.
  EXPECT_TRUE(iphoneCallDebts(context, scanStatements()).empty());
  EXPECT_EQ(context.problems,
            std::vector<std::string>{"Il backup dell'iPhone in " + backup->folder.string() +
                                     " è cifrato: serve la sua password"});

  // A fresh context per attempt keeps each attempt's lines apart for the exact comparisons.
  ScanContext wrong(phone.home.path(), t);
  EXPECT_FALSE(unlockBackup(*backup, wrong, "sbagliata"));
  EXPECT_EQ(wrong.problems,
            std::vector<std::string>{"Backup dell'iPhone in " + backup->folder.string() +
                                     ": password del backup errata"});
  EXPECT_FALSE(std::filesystem::exists(cache / "Manifest.db")) << "nothing is cached";

  ScanContext right(phone.home.path(), t);
  ASSERT_TRUE(unlockBackup(*backup, right, "segreta")) << ::testing::PrintToString(right.problems);
  // Once unlocked, the backup's manifest is the decrypted copy in the cache: folder 0700, files
  // 0600.
  EXPECT_EQ(backup->manifest, cache / "Manifest.db");
  EXPECT_EQ(modeOf(cache), 0700u);
  EXPECT_EQ(modeOf(cache / "Manifest.db"), 0600u);
  std::optional<std::filesystem::path> calls =
      decryptedBackupFile(*backup, kBackupCalls, right, true);
  ASSERT_TRUE(calls);
  EXPECT_EQ(modeOf(*calls), 0600u);
  EXPECT_TRUE(right.problems.empty()) << ::testing::PrintToString(right.problems);

  // The key the password gave is kept for this process: the readers need no password now.
  ScanContext scan(phone.home.path(), t);
  std::vector<Debt> debts = iphoneCallDebts(scan, scanStatements());
  ASSERT_EQ(debts.size(), 1u) << ::testing::PrintToString(scan.problems);
  EXPECT_EQ(debts[0].channel, "Chiamate");
  // The call's address +393470000000 becomes the handle 470000000.
  EXPECT_EQ(debts[0].handle, "470000000");
  EXPECT_EQ(iphoneMessagesDebts(scan, scanStatements()).size(), 1u);
  EXPECT_TRUE(scan.problems.empty()) << ::testing::PrintToString(scan.problems);
}

TEST(EncryptedBackup, ThePasswordInTheKeyringOpensItForTheWholeProgram) {
  if (!testing::sharedKeyring().started()) GTEST_SKIP() << testing::sharedKeyring().problem();
  const double t = now();
  EncryptedPhone phone(t);
  const auto& keyring = testing::sharedKeyring();
  // Overwrites the stored password through secret-tool. ASSERT inside the lambda returns only from
  // the lambda.
  auto store = [&](const std::string& password) {
    ASSERT_EQ(
        keyring.secretTool(
            {"store", "--label=iPhone", "service", "Orlea", "account", "backup-iphone"}, password),
        0);
  };
  // Runs the program with --json in the keyring's environment. Returns the "canale" of every
  // "elenco" entry, with "problemi" dumped as text.
  auto calls = [&] {
    auto run = testing::runProgram(testing::zirtaExe(), {"--json"}, phone.home.path(),
                                   keyring.environment());
    json report = parseJSON(run.out).value_or(json());
    std::vector<std::string> channels;
    for (const auto& d : report["elenco"]) channels.push_back(d["canale"]);
    return std::make_pair(channels, report["problemi"].dump());
  };
  // With a wrong stored password there must be no call entry, and the wrong-password line must
  // appear.
  store("sbagliata");
  auto [before, problems] = calls();
  EXPECT_EQ(std::count(before.begin(), before.end(), "Chiamate"), 0);
  EXPECT_NE(problems.find("password del backup errata"), std::string::npos) << problems;

  store("segreta");
  auto [after, none] = calls();
  EXPECT_EQ(std::count(after.begin(), after.end(), "Chiamate"), 1) << none;
  EXPECT_EQ(std::count(after.begin(), after.end(), "Messaggi"), 1) << none;
  // After the run that opened the backup, the derived key is found under the account ending in
  // "-chiave", written into cached.
  std::string cached;
  keyring.secretTool({"lookup", "service", "Orlea", "account", "backup-iphone-chiave"}, "",
                     &cached);
  EXPECT_FALSE(cached.empty()) << "the key the password gives is kept in the keyring";
}

}  // namespace
}  // namespace zirta
