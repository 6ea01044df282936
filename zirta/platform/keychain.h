// The user's store of secrets: items in the default collection of the keyring on the session bus
// (the Secret Service, through libsecret in the desktop module), each found by two attributes,
// `service` and `account`, and by nothing else, so items made by other tools with the same
// attributes (secret-tool) count as ours. Reads never unlock anything: a locked keyring never
// prompts and reads as empty. Without a session bus nothing is asked and every call fails at once.
// Thread-safe: the module serialises its calls to the keyring.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zirta/platform/secret_bytes.h"

namespace zirta::platform {

// Stores `secret` for (service, account) in the default collection, replacing the item with the
// same two attributes in the same request: when the store fails the old secret stays. False
// without a bus or keyring, or when the keyring refuses.
bool storeSecret(const std::string& service, const std::string& account, const std::string& secret);

// The secret of (service, account): nothing when there is no such item, it is locked, its bytes
// are not UTF-8 (or hold NUL), or there is no bus or keyring.
std::optional<std::string> loadSecret(const std::string& service, const std::string& account);

// Removes every item of (service, account). False when none was removed.
bool deleteSecret(const std::string& service, const std::string& account);

// The `account` attributes of the items of `service`, locked ones included; empty on any failure.
std::set<std::string> secretAccounts(const std::string& service);

// What a search of the keyring for another application's secret found.
enum class KeyringAnswer {
  kFound,
  kLocked,       // an item is there, but only in a locked collection (nothing was unlocked)
  kAbsent,       // the keyring answered and holds no such item
  kUnavailable,  // no bus, no keyring, or the keyring did not answer the search
};

struct KeyringSecret {
  KeyringAnswer answer = KeyringAnswer::kUnavailable;
  SecretBytes secret;  // the item's bytes, when found
};

using KeyringAttributes = std::vector<std::pair<std::string, std::string>>;

// The secret of an item another application stored with (at least) `attributes` — its libsecret
// schema is the attribute "xdg:schema" — in any collection, never unlocking: no prompt is ever
// shown. The bytes are kept as they are, in a buffer wiped when dropped.
KeyringSecret findKeyringSecret(const KeyringAttributes& attributes);

// The password of `entry` in `folder` of KWallet's network wallet, through the daemon that owns
// `service` (org.kde.kwalletd, org.kde.kwalletd5, org.kde.kwalletd6) on the session bus. A
// closed wallet is never opened (that asks for its password): it answers kLocked. A daemon that
// is not running is never started: kUnavailable.
KeyringSecret findKWalletSecret(const std::string& service, const std::string& folder,
                                const std::string& entry);

// Asks the keyring to unlock the items with `attributes`: the keyring may show its own prompt
// for the user's password. Only for the window, when the user asked for it. True when every
// such item is unlocked afterwards.
bool unlockKeyringSecret(const KeyringAttributes& attributes);

}  // namespace zirta::platform
