// Stand-ins for the nine vendors' APIs, shared by the tests and the benchmark of the account
// checks: the answers, by request path (the query left out), that a loopback server gives for a
// check made at a given moment. GitHub, Sentry, Stripe and Cloudflare answer with the recorded
// answers of the shared fixtures, read at run time and patched in memory so that their moments
// fall in the checks' windows; Vercel, Netlify, Supabase, Render and PostHog, for which no real
// answer was recorded, answer with only the fields the checks read.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "testing/loopback_server.h"

namespace zirta::testing {

using AccountAnswers = std::map<std::string, nlohmann::json>;

// The answers at `now`; nothing when the shared API fixtures are missing. What they give:
//  github: three recent repositories of the 2012 list (a failed run, a run in progress, no runs);
//  sentry: "The Spoiled Yoghurt" of organisation "orlea-prova" with 7 new issues;
//  stripe: 10 charges in the last day (2 failed, 8 of 12.50 USD), 3 of 20.00 earlier in the
//    week, one enabled webhook;
//  cloudflare: the fixture's account and its Pages projects;
//  vercel: "sito" ready, "api" in error; netlify: "blog" building; supabase: "dati" coming up;
//  render: "web" whose deploy failed; posthog: 100, 200 and 300 page views.
std::optional<AccountAnswers> accountAnswers(double now);

// A recorded answer of the shared fixtures' api/ folder, as it is; nothing when it is missing.
std::optional<nlohmann::json> apiFixture(const char* name);

// The path of a request target: what comes before "?".
std::string targetPath(const std::string& target);

// A handler serving `answers` by path (404 with {"message":"Not Found"} for any other), each
// answer after `delay` seconds.
std::function<Reply(const Request&)> serveAnswers(AccountAnswers answers, double delay = 0);

}  // namespace zirta::testing
