// The account checks, one for each row of the connectors' table: each asks its vendor's API,
// through `call`, about the user's own projects with `token`, and returns the account's star, or
// nothing when the main request does not answer 200 with the expected shape. Requests per entity
// that fail or answer oddly only degrade that entity's row. Raw answers are never kept or printed.
// Thread-safe.
#pragma once

#include <optional>
#include <string>

#include "zirta/accounts/connector.h"
#include "zirta/accounts/connector_table.h"
#include "zirta/accounts/vendors.h"
#include "zirta/stars/beacon.h"

namespace zirta {

std::optional<Beacon> vercelCheck(const std::string& token, const HttpCall& call,
                                  const ApiHosts& hosts, double now);
std::optional<Beacon> netlifyCheck(const std::string& token, const HttpCall& call,
                                   const ApiHosts& hosts, double now);
std::optional<Beacon> githubCheck(const std::string& token, const HttpCall& call,
                                  const ApiHosts& hosts, double now);
std::optional<Beacon> supabaseCheck(const std::string& token, const HttpCall& call,
                                    const ApiHosts& hosts, double now);
std::optional<Beacon> sentryCheck(const std::string& token, const HttpCall& call,
                                  const ApiHosts& hosts, double now);
std::optional<Beacon> stripeCheck(const std::string& token, const HttpCall& call,
                                  const ApiHosts& hosts, double now);
std::optional<Beacon> cloudflareCheck(const std::string& token, const HttpCall& call,
                                      const ApiHosts& hosts, double now);
std::optional<Beacon> renderCheck(const std::string& token, const HttpCall& call,
                                  const ApiHosts& hosts, double now);
std::optional<Beacon> posthogCheck(const std::string& token, const HttpCall& call,
                                   const ApiHosts& hosts, double now);

// The check of connector `id`; null for any other id.
AccountCheckFunction accountCheckFunction(std::string_view id);

}  // namespace zirta
