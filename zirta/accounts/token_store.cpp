/*
 * Thin wrappers that hand each call to the platform keychain, under the one service kTokenService
 * with the connector id as the account, and return its result as it comes.
 */
#include "zirta/accounts/token_store.h"

#include "zirta/platform/keychain.h"

namespace zirta {

bool saveToken(const std::string& id, const std::string& token) {
  return platform::storeSecret(kTokenService, id, token);
}

bool deleteToken(const std::string& id) { return platform::deleteSecret(kTokenService, id); }

std::optional<std::string> loadToken(const std::string& id) {
  return platform::loadSecret(kTokenService, id);
}

std::set<std::string> connectedAccounts() { return platform::secretAccounts(kTokenService); }

}  // namespace zirta
