// The connectors, one row each: the id, the service's name, its API's base address, its web
// console, where its tokens are made, its token prefix, the texts shown while a token is made
// and the check that turns a token into the account's star. Adding a connector is adding a row
// (with its check and its texts). Constants; thread-safe.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zirta/accounts/vendors.h"
#include "zirta/stars/beacon.h"
#include "zirta/stars/http_json.h"

namespace zirta {

// How the checks reach the vendors: httpJSON, or an in-memory answer in tests.
using HttpCall = std::function<HttpJSONAnswer(const HttpJSONRequest&)>;

// Every check takes the token, the HTTP call, the API bases and the time of the check.
using AccountCheckFunction = std::optional<Beacon> (*)(const std::string& token,
                                                       const HttpCall& call, const ApiHosts& hosts,
                                                       double now);

struct ConnectorRow {
  std::string_view id;         // the catalog id, also the token's account in the keyring
  std::string_view name;       // the service's name on its star
  std::string_view api;        // the API's base address
  std::string_view console;    // the web console's root, as links and steps show it
  std::string_view tokenPage;  // where a token of the connector's kind is made
  std::string_view stepsPage;  // the page the first step opens
  std::string_view prefix;     // the prefix of the vendor's tokens of that kind; may be empty
  std::string_view tokenName;  // the vendor's name for the token kind
  std::string_view hint;       // one Italian sentence beside the token field, with places
  std::span<const std::string_view> steps;  // the steps while a token is made, with places
  AccountCheckFunction check;
};

// Every connector, in the order the accounts are shown.
std::span<const ConnectorRow> connectorRows();
// The row of `id`; null for any other id.
const ConnectorRow* connectorRow(std::string_view id);

}  // namespace zirta
