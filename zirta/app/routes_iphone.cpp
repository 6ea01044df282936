// The iPhone's backup in the scene's sources: where it was looked for and found, how old it is,
// whether it is encrypted and opens, and the three things the page can do about it: choose the
// folder that holds the backups, give the password of an encrypted one (kept in the keyring only
// when it opens the backup), and make a new backup with idevicebackup2 when a phone answers.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "zirta/app/routes.h"
#include "zirta/app/texts.h"
#include "zirta/core/clock.h"
#include "zirta/platform/command_runner.h"
#include "zirta/platform/keychain.h"
#include "zirta/platform/preferences.h"
#include "zirta/sources/diagnostics.h"
#include "zirta/sources/iphone_backup.h"
#include "zirta/sources/iphone_encryption.h"

namespace zirta {

namespace texts = scene_texts;
using nlohmann::json;

namespace {

// Limit for the idevice_id listing, in the same unit as kBackupWait, whose two hours are written
// as 2 * 3600.
constexpr double kDeviceWait = 10;
// A full backup of a large phone over USB takes a while; a run longer than this has stalled.
constexpr double kBackupWait = 2 * 3600;
// A folder parameter longer than this is refused with the same message as a folder that does not
// exist.
constexpr size_t kMaxFolderBytes = 4096;
// A password that is empty or longer than this is refused before any backup is looked for.
constexpr size_t kMaxPasswordBytes = 1024;
constexpr size_t kOutputLinesShown = 5;
// Seconds in a day, used to turn a backup's age into whole days: a backup 10860 s old gives
// floor(10860 / 86400) = 0.
constexpr double kDay = 86400;

// Each tool is looked for only in iphoneToolsFolder, with no search of PATH, so a tool installed
// elsewhere counts as missing.
std::string tool(const SceneContext& context, const char* name) {
  return (std::filesystem::path(context.iphoneToolsFolder) / name).string();
}

// Present when the path in the tools folder exists, as platform::firstExisting judges it over a
// one-item list.
bool toolPresent(const SceneContext& context, const char* name) {
  return platform::firstExisting({tool(context, name)}).has_value();
}

// The phones idevice_id lists: one UDID a line.
bool phoneConnected(const SceneContext& context) {
  // Without the tool no command runs and the phone counts as absent.
  if (!toolPresent(context, "idevice_id")) return false;
  std::optional<std::string> out = platform::run(tool(context, "idevice_id"), {"-l"}, kDeviceWait);
  // A failed or timed-out run gives no value, and output of only whitespace, like the test's "\n",
  // has no non-blank character; both count as no phone.
  return out && out->find_first_not_of(" \t\r\n") != std::string::npos;
}

// Gives an empty string when the key is absent or holds a non-string; makeBackup reads empty as no
// chosen folder.
std::string chosenFolder(const platform::Preferences& store) {
  std::optional<json> value = store.get(kBackupSettingKey);
  return value && value->is_string() ? value->get<std::string>() : "";
}

// Builds the page's whole answer, which each successful action returns so the page redraws from
// one shape. cartellaScelta, cercatoIn, trovato, strumento, righe and telefono are always set;
// cartella, quando, giorni, cifrato and aperto only when a backup is found.
json state(SceneContext& context) {
  const double now = nowSeconds();
  const platform::Preferences store(context.home);
  json answer = {{"cartellaScelta", chosenFolder(store)},
                 {"cercatoIn", json::array()},
                 {"trovato", false},
                 {"strumento", toolPresent(context, "idevicebackup2")},
                 {"righe", json::array()}};
  // The test shows a chosen folder appearing as the first root listed here.
  for (const auto& root : iphoneBackupRoots(context.home))
    answer["cercatoIn"].push_back(root.string());
  // One ScanContext serves both finding and unlocking, so the lines both add to scan.problems end
  // up in "righe".
  ScanContext scan(context.home, now);
  if (std::optional<IPhoneBackup> backup = findIPhoneBackup(scan)) {
    answer["trovato"] = true;
    answer["cartella"] = backup->folder.string();
    answer["quando"] = sourceAge(backup->date, now);
    answer["giorni"] = static_cast<int64_t>(std::floor((now - backup->date) / kDay));
    answer["cifrato"] = backup->encrypted;
    // An unencrypted backup counts as open; an encrypted one is open only when unlockBackup
    // succeeds with no password given here.
    answer["aperto"] = !backup->encrypted || unlockBackup(*backup, scan);
  }
  for (const std::string& line : scan.problems) answer["righe"].push_back(line);
  // The && stops before phoneConnected when idevicebackup2 is missing, so no device listing runs
  // then.
  answer["telefono"] = answer["strumento"].get<bool>() && phoneConnected(context);
  return answer;
}

// Each failure is a single object with an "errore" key; the test expects status 200 even then.
RouteAnswer failure(std::string_view why) { return {{{"errore", why}}}; }

RouteAnswer chooseFolder(const QueryMap& parameters, SceneContext& context) {
  std::string folder = parameter(parameters, "cartella");
  // The explicit length 3 keeps the NUL in the set; built from "\0\n\r" alone the string would
  // stop at the NUL and be empty.
  if (folder.size() > kMaxFolderBytes ||
      folder.find_first_of(std::string("\0\n\r", 3)) != std::string::npos) {
    return failure(texts::kBackupFolderMissing);
  }
  const platform::Preferences store(context.home);
  // An empty parameter clears the choice, so the default roots are searched again.
  if (folder.empty()) {
    if (!store.remove(kBackupSettingKey)) return failure(texts::kStoreUnwritable);
    return {state(context)};
  }
  // "~" maps to the home itself and "~/Telefono" to home/Telefono; any other relative path stays
  // relative and fails the absolute check below.
  std::filesystem::path path = folder == "~" || folder.starts_with("~/")
                                   ? context.home / folder.substr(folder == "~" ? 1 : 2)
                                   : std::filesystem::path(folder);
  std::error_code ec;
  // The error_code overload keeps is_directory from throwing; an error reads as not a folder.
  if (!path.is_absolute() || !std::filesystem::is_directory(path, ec)) {
    return failure(texts::kBackupFolderMissing);
  }
  // Stored lexically normalized, so "/a/b/../c" is kept as "/a/c"; the test expects exactly
  // home/Telefono.
  if (!store.set(kBackupSettingKey, path.lexically_normal().string())) {
    return failure(texts::kStoreUnwritable);
  }
  return {state(context)};
}

// Steps run in order: size check, find, require encryption, unlock, keep. The keyring is written
// only after unlockBackup succeeds, so a wrong password never reaches it.
RouteAnswer givePassword(const QueryMap& parameters, SceneContext& context) {
  const std::string password = parameter(parameters, "password");
  if (password.empty() || password.size() > kMaxPasswordBytes) {
    return failure(texts::kBackupPasswordEmpty);
  }
  // A fresh scan, so its problems hold only what this unlock attempt adds.
  ScanContext scan(context.home, nowSeconds());
  std::optional<IPhoneBackup> backup = findIPhoneBackup(scan);
  if (!backup) return failure(texts::kBackupNotFound);
  if (!backup->encrypted) return failure(texts::kBackupNotEncrypted);
  // On failure the last problem line is returned (the test shows one naming the folder and the
  // wrong password); the fixed text is used only when the reader added none.
  if (!unlockBackup(*backup, scan, password)) {
    // The reader's own line says why; the password itself goes nowhere.
    return failure(scan.problems.empty() ? std::string(texts::kBackupWrongPassword)
                                         : scan.problems.back());
  }
  // Even a password that opened the backup is answered with an error when the keyring does not
  // take it.
  if (!platform::storeSecret(kSecretService, kBackupPasswordAccount, password)) {
    return failure(texts::kBackupPasswordNotKept);
  }
  return {state(context)};
}

// The tool and a phone are checked before any folder is created, and the test confirms
// idevicebackup2 is not run when no phone answers.
RouteAnswer makeBackup(SceneContext& context) {
  if (!toolPresent(context, "idevicebackup2")) return failure(texts::kBackupToolMissing);
  if (!phoneConnected(context)) return failure(texts::kBackupNoPhone);
  const platform::Preferences store(context.home);
  std::filesystem::path folder = chosenFolder(store);
  // Without a chosen folder the backup goes to the root of the backup already found, or else to
  // home/iPhone, the path the test expects.
  if (folder.empty()) {
    ScanContext scan(context.home, nowSeconds());
    std::optional<IPhoneBackup> backup = findIPhoneBackup(scan);
    folder = backup ? backup->root : context.home / "iPhone";
  }
  std::error_code ec;
  // The error is ignored; if the folder cannot be made, idevicebackup2's own run decides the
  // outcome.
  std::filesystem::create_directories(folder, ec);
  std::optional<std::string> out =
      platform::run(tool(context, "idevicebackup2"), {"backup", folder.string()}, kBackupWait);
  // No value from run, as when the fake tool fails, gives kBackupFailed.
  if (!out) return failure(texts::kBackupFailed);
  std::vector<std::string> lines;
  std::istringstream in(*out);
  // Blank lines are dropped: the test's "Receiving files\n[=====] 100%\n\nBackup Successful.\n"
  // yields three lines.
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  if (lines.size() > kOutputLinesShown) lines.erase(lines.begin(), lines.end() - kOutputLinesShown);
  // The state is rebuilt after the run so the new backup's age shows, and the kept output goes
  // under "uscita".
  json answer = state(context);
  answer["uscita"] = lines;
  return {std::move(answer)};
}

}  // namespace

// Dispatch on "azione": absent or "stato" gives the state, and any unknown value gives the
// kUnknownAction failure.
RouteAnswer iphoneRoute(const QueryMap& parameters, SceneContext& context) {
  const std::string action = parameter(parameters, "azione");
  if (action.empty() || action == "stato") return {state(context)};
  if (action == "cartella") return chooseFolder(parameters, context);
  if (action == "password") return givePassword(parameters, context);
  if (action == "backup") return makeBackup(context);
  return failure(texts::kUnknownAction);
}

}  // namespace zirta
