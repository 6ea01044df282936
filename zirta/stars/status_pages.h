// A catalog service's star from its public status feed. Three formats are read: the common
// hosted status page (an overall indicator, open incidents, components), incident.io (ongoing
// incidents with their worst impact, maintenances) and Stripe's uptime document. Stateless;
// thread-safe.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "zirta/stars/beacon.h"
#include "zirta/stars/catalog.h"

namespace zirta {

// Address in, JSON object out (nothing when the feed cannot be read).
using FeedFetch = std::function<std::optional<nlohmann::json>(const std::string& address)>;

// GET `address` through httpJSON; the body only when the status is exactly 200 and the body is a
// JSON object.
std::optional<nlohmann::json> fetchJSON(const std::string& address, double timeout = 8);

// The document read for `service`: {root}/api/v2/summary.json for hosted status pages,
// {root}/api/v1/summary for incident.io, the feed itself for Stripe; empty without a feed.
std::string feedAddress(const Service& service);

// The star of `service`: quiet without a feed (nothing is fetched), off when `fetch` gives
// nothing, otherwise the light, summary and rows the feed tells. `fetch` defaults to fetchJSON.
// With components chosen (Service::components), a hosted page that has any of them takes its
// light from their states alone and lists only them; an incident.io page counts only the
// incidents that touch them.
Beacon statusStar(const Service& service, const FeedFetch& fetch = {});

// The Italian word of a component or impact state ("partial_outage" -> "guasto parziale");
// nothing for a state not in the table (a healthy one among them).
std::optional<std::string_view> componentWords(std::string_view status);

}  // namespace zirta
