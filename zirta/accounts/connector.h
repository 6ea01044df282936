// The connected accounts: the connectors of the connectors' table with their checks bound to
// HTTP and the API bases, the steps shown while a token is made, connecting with a pasted token,
// and the helpers the checks share. The table is built once and read-only afterwards; every
// function is thread-safe.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zirta/accounts/connector_table.h"
#include "zirta/accounts/vendors.h"
#include "zirta/platform/preferences.h"
#include "zirta/stars/beacon.h"
#include "zirta/stars/http_json.h"

namespace zirta {

struct Connector {
  std::string id;         // the catalog id, also the token's account in the keyring
  std::string tokenName;  // the vendor's name for the token kind
  std::string tokenURL;   // where such a token is made
  std::string hint;       // one Italian sentence shown beside the token field
  // The account's star for `token`, or nothing when the vendor refuses it or the main request
  // fails.
  std::function<std::optional<Beacon>(const std::string& token)> check;
};

// The connectors of the table with their checks bound to httpJSON, the API bases of `store` (read
// at each check) and the time of the check.
std::vector<Connector> makeConnectors(const platform::Preferences& store);
// makeConnectors of the user's own store, built once per process.
const std::vector<Connector>& connectors();
// The connector with exactly `id` in `table`; nothing for any other id.
std::optional<Connector> connector(const std::string& id,
                                   const std::vector<Connector>& table = connectors());

// The numbered steps shown while the user makes a token for `id`, with the vendor's pages and
// prefixes filled in; empty for an unknown id.
std::vector<std::string> tokenSteps(std::string_view id);

// Connects `id` with the pasted `token` (trimmed of white space at both ends): checks it with the
// connector, stores it only when the vendor accepted it, and then drops the account's hourly
// project check ("progetto-{id}") from `store` so the next cycle checks at once. Exactly one of
// the two is present: the account's star, or the Italian message of what failed.
std::pair<std::optional<Beacon>, std::optional<std::string>> connectAccount(
    const std::string& id, const std::string& token,
    const std::vector<Connector>& table = connectors(),
    const platform::Preferences& store = platform::Preferences::standard());

// A GET of `url` through `call` with "Authorization: Bearer {bearer}" or, with `basic`,
// "Authorization: Basic " and the Base64 of "{basic}:". The answer unchanged.
HttpJSONAnswer apiGet(const HttpCall& call, const std::string& url,
                      const std::optional<std::string>& bearer,
                      const std::optional<std::string>& basic = std::nullopt, double timeout = 15);

// The moment of an internet date-time text, with or without fractional seconds; nothing for any
// other value.
std::optional<double> isoDate(const nlohmann::json& value);

// The star of an account from its rows: the light and summary tell how many rows are broken or
// to look at ("luce"), with `noun` (an Italian plural) unchanged; empty link, no metric.
Beacon summarize(const std::string& id, const std::string& name, std::vector<BeaconItem> items,
                 std::string_view noun);

// `segment` percent-encoded for one segment of a path: everything but ASCII letters, digits,
// "-" and "_".
std::string pathSegment(std::string_view segment);

}  // namespace zirta
