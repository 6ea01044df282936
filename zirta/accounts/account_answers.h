// What the scene's account calls answer, as plain functions over the connectors and the token
// store: the details shown while connecting one account, and disconnecting it. Thread-safe.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "zirta/accounts/connector.h"
#include "zirta/platform/preferences.h"

namespace zirta {

// For a known connector: {"id", "token" (the token's name), "dove" (where it is made),
// "consiglio" (the hint), "passi" (the steps), "collegato" (a token is stored), "unclic" (GitHub
// can be connected with a code)}; {"collegabile": false} for any other id.
nlohmann::json accountDetails(const std::string& id,
                              const std::vector<Connector>& table = connectors());

// Removes the token of `id` and its hourly project check from `store`. {"ok": true} whatever
// there was to remove.
nlohmann::json disconnectAccount(
    const std::string& id, const platform::Preferences& store = platform::Preferences::standard());

}  // namespace zirta
