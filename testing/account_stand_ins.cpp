/*
 * Builds the canned vendor answers for the account checks and serves them by path. accountAnswers
 * reads the recorded fixtures through apiFixture and moves their timestamps relative to `now`. It
 * adds hand-made answers for the vendors without recordings and keys every answer by request path.
 * serveAnswers wraps that map in a handler that strips the query with targetPath before looking it
 * up, so "/v1/charges" and "/v1/charges?limit=100" get the same answer. The map is taken by value
 * and moved into the handler, so later changes to the caller's map do not reach the server.
 */
#include "testing/account_stand_ins.h"

#include "testing/temp_home.h"
#include "zirta/core/clock.h"
#include "zirta/platform/files.h"

namespace zirta::testing {

using nlohmann::json;

std::optional<json> apiFixture(const char* name) {
  // 1u << 20 is 1,048,576, passed to readFile as its limit; when readFile gives nothing, so does
  // this function.
  std::optional<std::string> text = platform::readFile(fixturesDir() / "api" / name, 1u << 20);
  if (!text) return std::nullopt;
  // Parsing with no callback and exceptions off gives a discarded value for malformed text instead
  // of throwing, and the next line turns that into nothing.
  json value = json::parse(*text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// find gives npos when there is no '?', and substr(0, npos) keeps the whole string;
// "/v1/charges?limit=100" becomes "/v1/charges".
std::string targetPath(const std::string& target) { return target.substr(0, target.find('?')); }

std::optional<AccountAnswers> accountAnswers(double now) {
  auto repos = apiFixture("github_get_user_repos_2012.json");
  auto runs = apiFixture("github_get_actions_runs_2024.json");
  auto sentry = apiFixture("sentry_get_api_0_projects_DOCEXAMPLE.json");
  auto charges = apiFixture("stripe_get_v1_charges.json");
  auto hooks = apiFixture("stripe_get_v1_webhook_endpoints.json");
  auto accounts = apiFixture("cloudflare_get_accounts_SDKFIXTURE.json");
  auto pages = apiFixture("cloudflare_get_pages_projects_SDKFIXTURE.json");
  // All seven fixtures are required: one missing gives no answers at all rather than a partial
  // set.
  if (!repos || !runs || !sentry || !charges || !hooks || !accounts || !pages) return std::nullopt;
  // Whole seconds of `now`, for the charges' Unix times and, times 1000, the millisecond createdAt
  // values below.
  const auto t = static_cast<int64_t>(now);
  AccountAnswers a;

  // GitHub: three repositories pushed lately, each with its own run.
  const std::map<std::string, std::pair<const char*, const char*>> recent = {
      {"jacquev6/TestPyGithub", {"completed", "failure"}},
      {"jacquev6/PyGithub", {"in_progress", nullptr}},
      {"jacquev6/django", {nullptr, nullptr}}};
  // Each matched repository gets its own push time, an hour earlier than the previous match, in
  // the fixture's list order.
  int hoursAgo = 1;
  for (json& repo : *repos) {
    std::string fullName = repo.value("full_name", "");
    auto it = recent.find(fullName);
    // Repositories not named in `recent` keep their recorded pushed_at.
    if (it == recent.end()) continue;
    repo["pushed_at"] = isoUTC(now - 3600.0 * hoursAgo++);
    // Each repository starts from its own copy of the recorded runs, so patching one run leaves
    // the other answers untouched.
    json answer = *runs;
    // A null status means no runs: the copy is replaced by an empty list with total_count 0.
    if (it->second.first == nullptr) {
      answer = {{"total_count", 0}, {"workflow_runs", json::array()}};
    } else {
      json& run = answer["workflow_runs"][0];
      run["status"] = it->second.first;
      // A null conclusion is written as JSON null, as the in-progress run gets.
      run["conclusion"] = it->second.second ? json(it->second.second) : json();
      run["created_at"] = isoUTC(now - 1800);
    }
    a["/repos/" + fullName + "/actions/runs"] = std::move(answer);
  }
  // Stored after the loop, so the list carries the patched pushed_at values.
  a["/user/repos"] = *repos;

  // Sentry: the example project, with the organisation its list carries.
  for (json& project : *sentry) project["organization"] = {{"slug", "orlea-prova"}};
  // Every listed project now carries the organisation slug that the issues path below repeats.
  a["/api/0/projects/"] = *sentry;
  // Seven issues that carry only their ids.
  a["/api/0/projects/orlea-prova/the-spoiled-yoghurt/issues/"] = json::array({{{"id", "1"}},
                                                                              {{"id", "2"}},
                                                                              {{"id", "3"}},
                                                                              {{"id", "4"}},
                                                                              {{"id", "5"}},
                                                                              {{"id", "6"}},
                                                                              {{"id", "7"}}});

  // Stripe: the recorded charge, copied into a day and a week of charges.
  const json charge = (*charges)["data"][0];
  json list = json::array();
  // Ten charges 600 s apart, starting ten minutes before `now`: the oldest is 6000 s old, so all
  // fall in the last day.
  for (int i = 0; i < 10; ++i) {
    json c = charge;
    c["created"] = t - 600 * (i + 1);
    c["amount"] = 1250;
    // Only i = 0 and 1 are failed, giving 2 failed and 8 succeeded.
    c["status"] = i < 2 ? "failed" : "succeeded";
    list.push_back(std::move(c));
  }
  // Three more charges at 2, 3 and 4 days back (t − 172800, t − 259200, t − 345600), keeping the
  // recorded charge's status.
  for (int i = 0; i < 3; ++i) {
    json c = charge;
    c["created"] = t - 86400 * (i + 2);
    c["amount"] = 2000;
    list.push_back(std::move(c));
  }
  (*charges)["data"] = std::move(list);
  // Stored only after "data" is replaced, so the answer holds the 13 made-up charges.
  a["/v1/charges"] = *charges;
  a["/v1/webhook_endpoints"] = *hooks;

  // Cloudflare, as recorded.
  a["/client/v4/accounts"] = *accounts;
  // The Pages path carries the id of the first recorded account (empty when it has none), the same
  // id the accounts answer gives.
  a["/client/v4/accounts/" + (*accounts)["result"][0].value("id", "") + "/pages/projects"] = *pages;

  // The vendors without a recorded answer: only the fields the checks read.
  a["/v9/projects"] = {
      {"projects",
       {{{"name", "sito"},
         {"latestDeployments",
          {{{"uid", "dpl_1"},
            {"url", "sito-abc.vercel.app"},
            {"readyState", "READY"},
            {"createdAt", (t - 7200) * 1000}}}}},
        {{"name", "api"},
         {"latestDeployments",
          {{{"uid", "dpl_2"}, {"readyState", "ERROR"}, {"createdAt", (t - 3600) * 1000}}}}}}}};
  a["/api/v1/sites"] = {{{"id", "site-1"},
                         {"name", "blog"},
                         {"state", "current"},
                         {"admin_url", "https://app.netlify.com/sites/blog"}}};
  a["/api/v1/sites/site-1/deploys"] = {{{"id", "dep-1"},
                                        {"state", "building"},
                                        {"created_at", isoUTC(now - 120)},
                                        {"error_message", nullptr}}};
  a["/v1/projects"] = {
      {{"id", "abcdefgh"}, {"name", "dati"}, {"region", "eu-central-1"}, {"status", "COMING_UP"}}};
  a["/v1/services"] = {{{"cursor", "c1"},
                        {"service",
                         {{"id", "srv-1"},
                          {"name", "web"},
                          {"suspended", "not_suspended"},
                          {"dashboardUrl", "https://dashboard.render.com/web/srv-1"}}}}};
  a["/v1/services/srv-1/deploys"] = {
      {{"cursor", "c2"}, {"deploy", {{"id", "dep-9"}, {"status", "update_failed"}}}}};
  // Rows of [day, count] under the columns "d" and "count()".
  a["/api/projects/@current/query/"] = {
      {"columns", {"d", "count()"}},
      {"results", json::array({json::array({"2026-12-13", 100}), json::array({"2026-12-14", 200}),
                               json::array({"2026-12-15", 300})})}};
  return a;
}

std::function<Reply(const Request&)> serveAnswers(AccountAnswers answers, double delay) {
  // `answers` and `delay` are captured by value, so the handler owns its map for as long as it
  // lives.
  return [answers = std::move(answers), delay](const Request& request) {
    auto it = answers.find(targetPath(request.target));
    // Any path not in the map gets a 404 after the same delay.
    if (it == answers.end()) return Reply{404, R"({"message":"Not Found"})", delay};
    return Reply{200, it->second.dump(), delay};
  };
}

}  // namespace zirta::testing
