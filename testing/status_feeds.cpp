/*
 * Builds fixed status feeds as nlohmann::json values: two hosted status page documents and one
 * widget summary. The two status page documents share one page object and differ in overall
 * indicator, components and incidents. The widget summary has one ongoing incident and no
 * maintenances. Each call returns a fresh value, so a test may change its copy freely.
 */
#include "testing/status_feeds.h"

namespace zirta::testing {

using nlohmann::json;

namespace {

// The page header that both status page feeds share.
json page() {
  return {{"id", "kctbh9vrtdwd"}, {"name", "GitHub"}, {"url", "https://www.githubstatus.com"}};
}

}  // namespace

json statuspageOperational() {
  return {{"page", page()},
          {"status", {{"indicator", "none"}, {"description", "All Systems Operational"}}},
          {"components", {{{"name", "Git Operations"}, {"status", "operational"}}}},
          {"incidents", json::array()},
          {"scheduled_maintenances", json::array()}};
}

// Beside the two failing components sits an operational one whose name is a sentence rather than a
// service. The single incident carries a shortlink and a creation time.
json statuspageOutage() {
  return {
      {"page", page()},
      {"status", {{"indicator", "major"}, {"description", "Partial System Outage"}}},
      {"components",
       {{{"name", "Git Operations"}, {"status", "major_outage"}},
        {{"name", "Visit www.githubstatus.com for more information"}, {"status", "operational"}},
        {{"name", "GitHub Actions"}, {"status", "partial_outage"}}}},
      {"incidents",
       {{{"name", "Incident on 2027-01-15 10:00 UTC"},
         {"status", "investigating"},
         {"impact", "major"},
         {"created_at", "2027-01-15T10:00:00.000Z"},
         {"shortlink", "http://stspg.io/abc"}}}},
      {"scheduled_maintenances", json::array()}};
}

// Components here report current_status, not the status key used by the page feeds.
json incidentioSummary() {
  return {{"ongoing_incidents",
           {{{"id", "inc-1"},
             {"name", "Elevated API latency"},
             {"status", "identified"},
             {"url", "https://status.example.com/incidents/inc-1"},
             {"current_worst_impact", "partial_outage"},
             {"affected_components",
              {{{"id", "c1"}, {"name", "API"}, {"current_status", "partial_outage"}}}}}}},
          {"in_progress_maintenances", json::array()},
          {"scheduled_maintenances", json::array()}};
}

}  // namespace zirta::testing
