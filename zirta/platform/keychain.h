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

}  // namespace zirta::platform
