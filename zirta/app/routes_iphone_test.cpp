/*
 * Drives the iPhone route as the page does, with a POST to /api/iphone through answerScheme
 * carrying the page key header, inside a temporary home. IPhoneBackupWriter lays out backups,
 * FakeTool puts scripted idevice_id and idevicebackup2 into home/strumenti, and each test reads
 * the JSON keys the state answer builds. The password test needs the shared private keyring and
 * skips when it did not start.
 */
#include <gtest/gtest.h>

#include "testing/fake_tool.h"
#include "testing/iphone_backup_writer.h"
#include "testing/private_keyring.h"
#include "testing/temp_home.h"
#include "zirta/app/scheme_router.h"
#include "zirta/core/clock.h"
#include "zirta/platform/preferences.h"

namespace zirta {
namespace {

using nlohmann::json;
using testing::IPhoneBackupWriter;

// Seconds in an hour, used to date the written backups.
constexpr double kHour = 3600;

class IPhoneRoute : public ::testing::Test {
 protected:
  // The tools folder lies inside the temporary home, so both tools are missing until a FakeTool
  // writes them; pageKey matches the header that call sends.
  IPhoneRoute() : context_(SceneContext::forHome(home_.path())) {
    context_.pageKey = "chiave";
    context_.iphoneToolsFolder = (home_.path() / "strumenti").string();
  }

  // The body is form-encoded like the page's. Status must be 200 even for refusals, which come
  // back as "errore" keys, and parsing without exceptions turns a non-JSON body into a discarded
  // value instead of throwing.
  json call(const std::string& body) {
    WebRequest request;
    request.method = "POST";
    request.path = "/api/iphone";
    request.body = body;
    request.headers = {{"X-Orlea-Chiave", "chiave"}};
    WebAnswer answer = answerScheme(request, context_);
    EXPECT_EQ(answer.status, 200);
    return json::parse(answer.body, nullptr, false);
  }

  testing::TempHome home_;
  SceneContext context_;
};

TEST_F(IPhoneRoute, SaysWhereTheBackupIsHowOldAndWhereItLooked) {
  // An empty body has no "azione", so it gets the state.
  json none = call("");
  EXPECT_EQ(none["trovato"], false);
  // At least three roots are searched, the first being home/iPhone while no folder is chosen.
  ASSERT_GE(none["cercatoIn"].size(), 3u);
  EXPECT_EQ(none["cercatoIn"][0], (home_.path() / "iPhone").string());
  EXPECT_EQ(none["strumento"], false);
  EXPECT_EQ(none["telefono"], false);

  // Dated 3 h 1 min ago: sourceAge gives "3 h fa" and floor(10860 / 86400) gives 0 days.
  IPhoneBackupWriter backup(home_.path() / "iPhone", nowSeconds() - 3 * kHour - 60);
  json found = call("azione=stato");
  EXPECT_EQ(found["trovato"], true);
  EXPECT_EQ(found["cartella"], backup.folder().string());
  EXPECT_EQ(found["quando"], "3 h fa");
  EXPECT_EQ(found["giorni"], 0);
  EXPECT_EQ(found["cifrato"], false);
  EXPECT_EQ(found["aperto"], true);
}

TEST_F(IPhoneRoute, TheChosenFolderMustBeAFolderAndIsKeptWhole) {
  // home/Telefono does not exist yet, and "Telefono" is not absolute; both get the missing-folder
  // message.
  EXPECT_EQ(call("azione=cartella&cartella=~/Telefono")["errore"],
            "Questa cartella non c'è: scegline una che esista");
  EXPECT_EQ(call("azione=cartella&cartella=Telefono")["errore"],
            "Questa cartella non c'è: scegline una che esista");
  std::filesystem::create_directories(home_.path() / "Telefono");
  json chosen = call("azione=cartella&cartella=~/Telefono");
  EXPECT_EQ(chosen["cartellaScelta"], (home_.path() / "Telefono").string());
  // The chosen folder becomes the first root searched.
  EXPECT_EQ(chosen["cercatoIn"][0], (home_.path() / "Telefono").string());
  EXPECT_EQ(platform::Preferences(home_.path()).get("backupIPhone"),
            json((home_.path() / "Telefono").string()));
  // An empty value removes the stored key and clears cartellaScelta.
  EXPECT_EQ(call("azione=cartella&cartella=")["cartellaScelta"], "");
  EXPECT_FALSE(platform::Preferences(home_.path()).get("backupIPhone"));
}

TEST_F(IPhoneRoute, APasswordIsKeptOnlyWhenItOpensTheBackup) {
  // libsecret keeps the first bus a process uses: the private keyring comes first.
  if (!testing::sharedKeyring().started()) GTEST_SKIP() << testing::sharedKeyring().problem();
  // While the backup is unencrypted, a password is refused before any unlock is tried.
  IPhoneBackupWriter backup(home_.path() / "iPhone", nowSeconds() - kHour);
  EXPECT_EQ(call("azione=password&password=segreta")["errore"],
            "Il backup dell'iPhone non è cifrato: non serve una password");
  backup.encrypt("segreta");
  // An empty password is refused before the backup is scanned.
  EXPECT_EQ(call("azione=password&password=")["errore"], "Scrivi la password del backup");
  // A wrong password answers with the reader's own line, which names the backup's folder.
  EXPECT_EQ(call("azione=password&password=sbagliata")["errore"],
            "Backup dell'iPhone in " + backup.folder().string() + ": password del backup errata");
  std::string kept;
  // The secret is read straight from the private keyring through secret-tool, not through the
  // route.
  testing::sharedKeyring().secretTool({"lookup", "service", "Orlea", "account", "backup-iphone"},
                                      "", &kept);
  EXPECT_EQ(kept, "") << "a wrong password is never kept";
  // The right password opens the backup and only then is kept.
  json opened = call("azione=password&password=segreta");
  EXPECT_EQ(opened["aperto"], true) << opened.dump();
  testing::sharedKeyring().secretTool({"lookup", "service", "Orlea", "account", "backup-iphone"},
                                      "", &kept);
  EXPECT_EQ(kept, "segreta");
}

TEST_F(IPhoneRoute, ABackupNowRunsIdevicebackup2OnlyWhenAPhoneAnswers) {
  // The tools folder is still empty, so the tool is missing.
  EXPECT_EQ(call("azione=backup")["errore"],
            "Per fare il backup serve idevicebackup2: installa libimobiledevice-utils");
  testing::FakeTool ids(home_.path() / "strumenti", "idevice_id");
  testing::FakeTool backups(home_.path() / "strumenti", "idevicebackup2");
  // idevice_id answering only a newline counts as no phone.
  ids.answer({"-l"}, "\n");
  EXPECT_EQ(call("azione=backup")["errore"],
            "Nessun iPhone risponde: collegalo con il cavo, sbloccalo e scegli \"Autorizza\"");
  EXPECT_TRUE(backups.calls().empty());

  // A UDID line means a phone answers.
  ids.answer({"-l"}, "00008030-001A2B3C4D5E802E\n");
  const std::string folder = (home_.path() / "iPhone").string();
  // With no folder chosen and no backup found, home/iPhone is passed to the tool.
  backups.answer({"backup", folder}, "Receiving files\n[=====] 100%\n\nBackup Successful.\n");
  json done = call("azione=backup");
  EXPECT_EQ(done["uscita"], json::array({"Receiving files", "[=====] 100%", "Backup Successful."}))
      << done.dump();
  EXPECT_EQ(done["telefono"], true);
  // Exactly one call is recorded, its arguments joined by "|".
  EXPECT_EQ(backups.calls(), std::vector<std::string>{"backup|" + folder});

  // A failing run yields no output value, so the route answers kBackupFailed.
  backups.fail({"backup", folder});
  EXPECT_EQ(call("azione=backup")["errore"],
            "idevicebackup2 non ha finito il backup: riprova con "
            "il telefono collegato e sbloccato");
}

}  // namespace
}  // namespace zirta
