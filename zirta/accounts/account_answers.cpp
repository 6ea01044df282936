/*
 * Answers the scene's account calls as JSON: the details of one connector, including whether a
 * token is stored and whether GitHub's code sign-in is ready, and disconnection.
 */
#include "zirta/accounts/account_answers.h"

#include "zirta/accounts/github_device.h"
#include "zirta/accounts/token_store.h"
#include "zirta/stars/stars_cycle.h"

namespace zirta {

nlohmann::json accountDetails(const std::string& id, const std::vector<Connector>& table) {
  std::optional<Connector> c = connector(id, table);
  if (!c) return {{"collegabile", false}};
  return {{"id", id},
          {"token", c->tokenName},
          {"dove", c->tokenURL},
          {"consiglio", c->hint},
          {"passi", tokenSteps(id)},
          {"collegato", loadToken(id).has_value()},
          {"unclic", id == "github" && githubOAuthReady()}};
}

nlohmann::json disconnectAccount(const std::string& id, const platform::Preferences& store) {
  // Both removals' results are ignored, so the answer is {"ok": true} even when nothing was
  // stored.
  deleteToken(id);
  (void)store.remove(kProjectCheckKeyPrefix + id);
  return {{"ok", true}};
}

}  // namespace zirta
