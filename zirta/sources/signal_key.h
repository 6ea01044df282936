// Signal Desktop's installations under a home folder and the key of their encrypted database:
// the legacy "key" of config.json, or its "encryptedKey" (Chromium's safe storage, "v11"), whose
// password lives in the desktop keyring. The key is held only in wiped buffers; it is never
// written, logged, shown, put in an argument list or an environment. Nothing here prompts: a
// locked keyring is reported, not unlocked. Thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/platform/keychain.h"
#include "zirta/platform/secret_bytes.h"

namespace zirta {

// One installation: its application name ("Signal" or "Signal Beta", which also names its
// keyring item) and its data folder (config.json, sql/db.sqlite).
struct SignalInstall {
  std::string application;
  std::filesystem::path folder;
  std::filesystem::path database() const { return folder / "sql" / "db.sqlite"; }
  std::filesystem::path config() const { return folder / "config.json"; }
};

// Every place Signal Desktop keeps its data under `home`, in the order they are looked at: the
// Debian package's, the flatpak's, the snap's, then Signal Beta's.
std::vector<SignalInstall> signalInstalls(const std::filesystem::path& home);

// The first installation whose database exists; nothing when none does.
std::optional<SignalInstall> findSignal(const std::filesystem::path& home);

// What config.json says about the key.
struct SignalConfig {
  std::optional<platform::SecretBytes> key;  // the legacy raw key, 32 bytes
  std::vector<unsigned char> encryptedKey;   // the wrapped key, prefix included
  std::string backend;                       // "safeStorageBackend"
  std::string problem;                       // Italian, when neither key can be used
};

// The largest config.json read.
inline constexpr size_t kSignalConfigLimit = 64 * 1024;

// Reads the text of config.json. The text's buffer is the caller's to wipe.
SignalConfig parseSignalConfig(std::string_view text);

// The raw key inside an "encryptedKey" value, given the keyring's password: nothing, with the
// Italian reason in `problem`, for a prefix other than "v11", a wrapping that does not decrypt,
// or a plaintext that is not 64 hexadecimal digits.
std::optional<platform::SecretBytes> unwrapSignalKey(std::span<const unsigned char> encrypted,
                                                     const platform::SecretBytes& password,
                                                     std::string& problem);

// The raw key of `install`'s database.
struct SignalKey {
  std::optional<platform::SecretBytes> key;
  std::string source;   // where it came from, as the diagnostics say it
  std::string problem;  // Italian, when there is no key
  bool locked = false;  // the keyring holds it, locked
};

// Reads config.json and, for an encrypted key, asks the keyring (never unlocking it).
SignalKey signalKey(const SignalInstall& install);

// The keyring attributes of `application`'s safe-storage password.
platform::KeyringAttributes signalKeyringAttributes(const std::string& application);

}  // namespace zirta
