#include "zirta/sources/signal_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "testing/private_bus.h"
#include "testing/private_keyring.h"
#include "testing/scoped_variable.h"
#include "testing/signal_store.h"
#include "testing/temp_home.h"
#include "zirta/platform/bus_stand_in.h"

namespace zirta {
namespace {

const std::string kKeyHex = "8f3ea0f5c1d2b3a4958677685940312a1b2c3d4e5f60718293a4b5c6d7e8f901";

SignalInstall installIn(const testing::TempHome& home) {
  return {"Signal", home.path() / ".config" / "Signal"};
}

TEST(SignalKey, ReadsTheLegacyKeyAndNamesEveryBadConfig) {
  struct Case {
    const char* name;
    std::string config;
    std::string problem;  // empty: the key is read
  } cases[] = {
      {"the legacy key", R"({"key": ")" + kKeyHex + R"("})", ""},
      {"upper-case digits", R"({"key": ")" + testing::hexOf("\xAB") + kKeyHex.substr(2) + R"("})",
       ""},
      {"not JSON", "{\"key\": ", "config.json: non è JSON"},
      {"an array", "[1, 2]", "config.json: non è JSON"},
      {"nested beyond the limit", std::string(30000, '[') + std::string(30000, ']'),
       "config.json: non è JSON"},
      {"no key at all", R"({"mediaPermissions": true})", "config.json: nessuna chiave di Signal"},
      {"a key that is a number", R"({"key": 12})", "config.json: nessuna chiave di Signal"},
      {"a key one digit short", R"({"key": ")" + kKeyHex.substr(1) + R"("})",
       "config.json: chiave di Signal non valida (servono 64 cifre esadecimali)"},
      {"a key with a letter that is no digit", R"({"key": ")" + kKeyHex.substr(0, 63) + R"(g"})",
       "config.json: chiave di Signal non valida (servono 64 cifre esadecimali)"},
      {"an encrypted key that is no hexadecimal",
       R"({"encryptedKey": "7631zz", "safeStorageBackend": "gnome_libsecret"})",
       "config.json: chiave cifrata di Signal non valida"},
      {"an encrypted key of odd length",
       R"({"encryptedKey": "763", "safeStorageBackend": "gnome_libsecret"})",
       "config.json: chiave cifrata di Signal non valida"},
      {"an unknown store of keys",
       R"({"encryptedKey": "763131", "safeStorageBackend": "basic_text"})",
       "Signal: archivio delle chiavi non supportato: basic_text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempHome home;
    home.write(".config/Signal/config.json", c.config);
    SignalKey key = signalKey(installIn(home));
    EXPECT_EQ(key.problem, c.problem);
    if (c.problem.empty()) {
      ASSERT_TRUE(key.key);
      EXPECT_EQ(testing::hexOf(std::string(key.key->text())),
                c.name == std::string("the legacy key") ? kKeyHex : "ab" + kKeyHex.substr(2));
      EXPECT_EQ(key.source, "config.json");
    } else {
      EXPECT_FALSE(key.key);
    }
  }

  testing::TempHome home;
  EXPECT_EQ(signalKey(installIn(home)).problem, "config.json: non trovato");
  home.write(".config/Signal/config.json", std::string(kSignalConfigLimit + 1, ' '));
  EXPECT_EQ(signalKey(installIn(home)).problem, "config.json: troppo grande");
}

TEST(SignalKey, RefusesWrappingsThatAreNotChromiums) {
  const platform::SecretBytes password("secret", 6);
  std::optional<std::string> wrapped = testing::safeStorageWrap("secret", kKeyHex);
  if (!wrapped) GTEST_SKIP() << "openssl is not available";
  std::optional<std::string> garbage = testing::safeStorageWrap("secret", std::string(64, 'z'));
  ASSERT_TRUE(garbage);
  struct Case {
    const char* name;
    std::string encrypted;
    std::string problem;
  } cases[] = {
      {"Chromium's v11", *wrapped, ""},
      {"v10, without a keyring", "v10" + wrapped->substr(3),
       "config.json: chiave di Signal cifrata senza portachiavi (v10), non supportata"},
      {"another prefix", "v12" + wrapped->substr(3),
       "config.json: chiave cifrata di Signal in un formato sconosciuto"},
      {"a cut wrapping", wrapped->substr(0, wrapped->size() - 1),
       "config.json: la chiave cifrata di Signal non si decifra con la password del portachiavi"},
      {"a key that decrypts to no hexadecimal", *garbage,
       "config.json: la chiave cifrata di Signal non si decifra con la password del portachiavi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string problem;
    std::optional<platform::SecretBytes> key = unwrapSignalKey(
        std::span(reinterpret_cast<const unsigned char*>(c.encrypted.data()), c.encrypted.size()),
        password, problem);
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(key.has_value(), c.problem.empty());
    if (key) EXPECT_EQ(testing::hexOf(std::string(key->text())), kKeyHex);
  }
}

TEST(SignalKey, TakesThePasswordFromTheKeyringUnderTheApplicationsName) {
  const testing::PrivateKeyring& keyring = testing::sharedKeyring();
  if (!keyring.started()) GTEST_SKIP() << keyring.problem();
  const std::string password = "pW9s-signal-desktop";
  std::optional<std::string> wrapped = testing::safeStorageWrap(password, kKeyHex);
  if (!wrapped) GTEST_SKIP() << "openssl is not available";
  ASSERT_EQ(keyring.secretTool({"store", "--label=Signal Safe Storage", "xdg:schema",
                                "chrome_libsecret_os_crypt_password_v2", "application", "Signal"},
                               password),
            0);

  testing::TempHome home;
  const std::string config = R"({"encryptedKey": ")" + testing::hexOf(*wrapped) +
                             R"(", "safeStorageBackend": "gnome_libsecret"})";
  home.write(".config/Signal/config.json", config);
  home.write(".config/Signal Beta/config.json", config);
  SignalKey key = signalKey(installIn(home));
  EXPECT_EQ(key.problem, "");
  ASSERT_TRUE(key.key);
  EXPECT_EQ(testing::hexOf(std::string(key.key->text())), kKeyHex);
  EXPECT_EQ(key.source, "portachiavi (gnome_libsecret)");

  // Signal Beta keeps its own password, under its own name.
  SignalKey beta = signalKey({"Signal Beta", home.path() / ".config" / "Signal Beta"});
  EXPECT_EQ(beta.problem, "Signal: nessuna password di Signal Beta nel portachiavi");
}

TEST(SignalKey, ReadsAnOpenKWalletAndNeverOpensAClosedOne) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is missing";
  std::unique_ptr<platform::BusStandIn> wallet =
      platform::BusStandIn::own(bus.address(), "org.kde.kwalletd6");
  ASSERT_NE(wallet, nullptr);
  const std::string password = "kwallet-Chromium-9c";
  std::optional<std::string> wrapped = testing::safeStorageWrap(password, kKeyHex);
  if (!wrapped) GTEST_SKIP() << "openssl is not available";
  testing::ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", bus.address());

  testing::TempHome home;
  auto configWith = [&](const std::string& backend) {
    home.write(".config/Signal/config.json", R"({"encryptedKey": ")" + testing::hexOf(*wrapped) +
                                                 R"(", "safeStorageBackend": ")" + backend +
                                                 R"("})");
  };
  configWith("kwallet6");
  struct Case {
    const char* name;
    bool open;
    std::string password;
    std::string problem;
  } cases[] = {
      {"an open wallet", true, password, ""},
      {"a closed wallet", false, password,
       "Signal: portachiavi bloccato, sbloccalo per leggere Signal"},
      {"no entry", true, "", "Signal: nessuna password di Signal nel portachiavi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wallet->serveWallet(c.open, c.password);
    SignalKey key = signalKey(installIn(home));
    EXPECT_EQ(key.problem, c.problem);
    EXPECT_EQ(key.key.has_value(), c.problem.empty());
    if (key.key) {
      EXPECT_EQ(testing::hexOf(std::string(key.key->text())), kKeyHex);
      EXPECT_EQ(key.source, "portachiavi (kwallet6)");
    }
  }
  // A closed wallet is asked whether it is open, never to open: two opens, for the open ones.
  std::vector<std::string> calls = wallet->calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& c) { return c.starts_with("open "); }),
            2);

  // KWallet 5's daemon is another name, which nobody owns here: it is never started.
  configWith("kwallet5");
  EXPECT_EQ(signalKey(installIn(home)).problem, "Signal: portachiavi non raggiungibile");
}

}  // namespace
}  // namespace zirta
