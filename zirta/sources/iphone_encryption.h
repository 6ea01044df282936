// An iPhone's encrypted backup opened with its password: the keybag's class keys unwrapped
// with the key the password gives, Manifest.db and each file the readers need decrypted into
// a private cache folder (0700, files 0600), made again only when the backup changes. The
// password lives in the keyring (service "Orlea", account "backup-iphone"); the key it gives is
// kept there too, beside the keybag's salt, so the slow derivation runs once per backup. No
// secret is ever written to disk or to a line. Thread-compatible.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "zirta/core/debt.h"
#include "zirta/sources/iphone_backup.h"

namespace zirta {

inline constexpr const char* kSecretService = "Orlea";
inline constexpr const char* kBackupPasswordAccount = "backup-iphone";
inline constexpr const char* kBackupKeyAccount = "backup-iphone-chiave";

// The folder of the decrypted copies of `backup` under `home`'s cache.
std::filesystem::path backupCacheFolder(const std::filesystem::path& home,
                                        const IPhoneBackup& backup);

// Unlocks `backup` with `password` (or, when nothing is given, with the key or the password
// the keyring holds) and points backup.manifest at the decrypted Manifest.db. False with its
// line in `context`: no password, "password del backup errata" (nothing is then cached, and a
// cached key is forgotten), a keybag beyond our limits, a Manifest.db that does not decrypt.
bool unlockBackup(IPhoneBackup& backup, ScanContext& context,
                  std::optional<std::string_view> password = std::nullopt);

// The decrypted copy of the unlocked backup's `file`, made in the cache when missing. Nothing,
// with its line, when it cannot be; nothing silently when the backup does not list it and it is
// not `required`.
std::optional<std::filesystem::path> decryptedBackupFile(const IPhoneBackup& backup,
                                                         const BackupFileName& file,
                                                         ScanContext& context, bool required);

}  // namespace zirta
