/*
 * Turns stored tokens into account stars; the with- functions put that check, built from the
 * context's store, and optionally the connected ids into a stars-cycle context.
 */
#include "zirta/accounts/account_stars.h"

#include "zirta/accounts/token_store.h"

namespace zirta {

std::optional<Beacon> accountStar(const std::string& id, const std::vector<Connector>& table) {
  std::optional<Connector> c = connector(id, table);
  if (!c || !c->check) return std::nullopt;
  std::optional<std::string> token = loadToken(id);
  if (!token || token->empty()) return std::nullopt;
  return c->check(*token);
}

StarContext withAccountCheck(StarContext context) {
  std::vector<Connector> table = makeConnectors(context.store);
  // The table is moved into the closure, so the check keeps its own connectors after this call
  // returns.
  context.accountCheck = [table = std::move(table)](const std::string& id) {
    return accountStar(id, table);
  };
  return context;
}

StarContext withAccounts(StarContext context) {
  context = withAccountCheck(std::move(context));
  context.accounts = connectedAccounts();
  return context;
}

}  // namespace zirta
