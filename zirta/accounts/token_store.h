// The tokens of the connected accounts, in the user's keyring: one item per connector id with
// the attributes service "Orlea" and account = the id. Tokens never leave the keyring except to
// go to their own service. Thread-safe; a read never prompts (a locked keyring has no tokens).
#pragma once

#include <optional>
#include <set>
#include <string>

namespace zirta {

inline constexpr const char* kTokenService = "Orlea";

// Stores `token` for `id`, replacing any earlier one in the same step: a failed store keeps the
// earlier token. False when it was not stored.
bool saveToken(const std::string& id, const std::string& token);
// Removes the token of `id`; false when there was none or it could not be removed.
bool deleteToken(const std::string& id);
// The token of `id`; nothing when there is none, the keyring is locked or the bytes are not UTF-8.
std::optional<std::string> loadToken(const std::string& id);
// The ids of every stored token, locked ones included; empty on any failure.
std::set<std::string> connectedAccounts();

}  // namespace zirta
