// Status feeds written in each vendor's documented shape, for the tests of the readers and of
// --stelle on a clone without the shared feeds: a hosted status page all operational and one
// with an open incident, and an incident.io widget summary with an ongoing incident.
#pragma once

#include <nlohmann/json.hpp>

namespace zirta::testing {

nlohmann::json statuspageOperational();
// An incident "Incident on 2027-01-15 10:00 UTC" (shortlink http://stspg.io/abc), "Git
// Operations" down, "GitHub Actions" partly down, and one operational component.
nlohmann::json statuspageOutage();
// An ongoing partial outage "Elevated API latency" at https://status.example.com/incidents/inc-1.
nlohmann::json incidentioSummary();

}  // namespace zirta::testing
