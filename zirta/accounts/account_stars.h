// The connected accounts as stars: the stars cycle's context with the ids of the tokens in the
// keyring and the check that turns each stored token into the account's star. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zirta/accounts/connector.h"
#include "zirta/stars/beacon.h"
#include "zirta/stars/stars_cycle.h"

namespace zirta {

// The star of account `id`: its connector's check with its stored token. Nothing when there is
// no connector or no readable token, or the check gave nothing.
std::optional<Beacon> accountStar(const std::string& id,
                                  const std::vector<Connector>& table = connectors());

// `context` with accountStar as the check of connected accounts, without asking the keyring which
// accounts are connected (for callers that read them when they compute, as the scene's memory).
StarContext withAccountCheck(StarContext context = {});

// withAccountCheck with the connected accounts (connectedAccounts()).
StarContext withAccounts(StarContext context = {});

}  // namespace zirta
