// The checks read the vendors' answers defensively: every field may be missing or of another
// type, numbers may be fractional or out of range. A value of the wrong type counts as missing;
// an integer field holds only JSON integers that fit in 64 bits; numbers become texts through
// wholeText, never through a conversion that could overflow. Ids and names from an answer go
// into a path only percent-encoded segment by segment, and into a host only when made of
// letters, digits, "-" and "_".

#include "zirta/accounts/checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zirta/accounts/texts.h"
#include "zirta/core/json_text.h"
#include "zirta/core/time_forms.h"
#include "zirta/core/unicode.h"

namespace zirta {

namespace {

using nlohmann::json;

// Requests per entity and in total, as the vendors' lists are cut.
constexpr size_t kNetlifySites = 15;
// Matches the per_page=12 in the GitHub request, so the list and the cut agree.
constexpr size_t kGithubRepositories = 12;
constexpr size_t kRenderServices = 20;
constexpr size_t kSentryProjects = 10;
constexpr size_t kSentryIssues = 25;
constexpr size_t kCloudflareAccounts = 3;
constexpr size_t kCloudflareProjects = 15;
// Seconds. A repository pushed this long ago or longer gets no CI request and no row.
constexpr double kRecentPush = 1209600;   // 14 days
// How far back, in seconds, the Stripe charges request reaches. The last day of it is "today"; the
// seven days before are the baseline for the pace.
constexpr double kStripeWindow = 691200;  // 8 days
constexpr double kDay = 86400;
// Seconds, passed as the timeout of each PostHog query request.
constexpr double kPosthogTimeout = 20;

// Returns a static null json when `object` is not an object or lacks `key`. Callers can therefore
// chain field(field(x, "a"), "b") with no checks in between.
const json& field(const json& object, const char* key) {
  static const json missing;
  if (!object.is_object()) return missing;
  auto it = object.find(key);
  return it == object.end() ? missing : *it;
}

// Gives `fallback` whenever textOf yields nothing for `key`, including when `object` is not an
// object.
std::string textOr(const json& object, const char* key, std::string_view fallback = "") {
  return textOf(object, key).value_or(std::string(fallback));
}

// A JSON integer that fits in 64 signed bits; nothing for fractions, floats and larger values.
std::optional<int64_t> integer(const json& value) {
  // Example: 9223372036854775808 parses as unsigned and is rejected, while -1 parses as signed and
  // is kept.
  if (value.is_number_unsigned()) {
    auto n = value.get<uint64_t>();
    if (n > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(n);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  return std::nullopt;
}

// A number of any kind as a finite double; nothing otherwise.
std::optional<double> number(const json& value) {
  if (!value.is_number()) return std::nullopt;
  double n = value.get<double>();
  // Any field that is a number yields a double here. A value that is not finite yields nothing
  // rather than a number callers would have to check again.
  if (!std::isfinite(n)) return std::nullopt;
  return n;
}

// `value` truncated toward zero, as decimal text; huge values keep their digits.
std::string wholeText(double value) {
  // Example: -3.7 truncates to -3 and prints "-3". -0.4 truncates to -0, which the zero test turns
  // into "0", so "-0" never appears. The 400-byte buffer holds the widest finite double (309
  // digits).
  if (!std::isfinite(value)) return "0";
  value = std::trunc(value);
  if (value == 0) return "0";
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0f", value);
  return buffer;
}

// An id of any JSON kind as the text that goes into an address: strings as they are, integers
// in decimal; empty otherwise.
std::string idText(const json& value) {
  // Floats, booleans and out-of-range numbers give empty text. Callers still put that empty text
  // into the path as an empty segment.
  if (value.is_string()) return value.get<std::string>();
  if (auto n = integer(value)) return std::to_string(*n);
  return "";
}

// The first object of an array; null when there is none.
const json* firstObject(const json& value) {
  // Only the front element is examined. If it is not an object the result is null, even when later
  // elements are objects.
  if (!value.is_array() || value.empty() || !value.front().is_object()) return nullptr;
  return &value.front();
}

// Whether `text` may stand in a host name: non-empty, letters, digits, "-" and "_" only.
bool hostLabel(std::string_view text) {
  // Tests ASCII ranges directly, so the locale cannot change the answer. Dots are not allowed, so
  // a slug cannot add labels to the host it is put in front of.
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

// Changes only ASCII a–z. Every other byte, including the parts of UTF-8 characters, passes
// through unchanged.
std::string asciiUpper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Builds one row of a star. The light is stored in lightValue's form; the other values are moved
// in as given.
json item(std::string title, std::string state, Light light, std::string when, std::string link) {
  return json{{"titolo", std::move(title)},
              {"stato", std::move(state)},
              {"luce", lightValue(light)},
              {"quando", std::move(when)},
              {"link", std::move(link)}};
}

// The check's own row of the connectors' table.
const ConnectorRow& own(std::string_view id) { return *connectorRow(id); }

// An account's star from its rows, with the connector's id and name.
Beacon summarize(const ConnectorRow& c, std::vector<BeaconItem> items, std::string_view noun) {
  // The qualified name reaches the library summarize; an unqualified call would find this
  // overload.
  return zirta::summarize(std::string(c.id), std::string(c.name), std::move(items), noun);
}

// --- Vercel ----------------------------------------------------------------------------------

Light vercelLight(std::string_view state) {
  // Any other state, including the kNoDash fallback used when there is no deployment, gives kOff.
  if (state == "ERROR") return Light::kBroken;
  if (state == "CANCELED" || state == "BUILDING" || state == "QUEUED") return Light::kWarn;
  if (state == "READY") return Light::kOk;
  return Light::kOff;
}

// --- Netlify ---------------------------------------------------------------------------------

Light netlifyLight(std::string_view state) {
  if (state == "error") return Light::kBroken;
  // Any state of a deploy still in progress is a warning, not a failure.
  for (std::string_view busy : {"building", "enqueued", "processing", "uploading", "preparing"}) {
    if (state == busy) return Light::kWarn;
  }
  if (state == "ready" || state == "current") return Light::kOk;
  return Light::kOff;
}

// --- Supabase --------------------------------------------------------------------------------

Light supabaseLight(std::string_view status) {
  auto has = [&](std::string_view part) { return status.find(part) != std::string_view::npos; };
  // The order of tests matters. An exact ACTIVE_HEALTHY is ok. Anything containing PAUSE is a
  // warning before UNHEALTHY is tested, so "ACTIVE_UNHEALTHY" reaches the UNHEALTHY test and is
  // broken. Unknown statuses are warnings.
  if (status == "ACTIVE_HEALTHY") return Light::kOk;
  if (has("PAUSE")) return Light::kWarn;
  if (status == "INACTIVE") return Light::kWarn;
  if (has("UNHEALTHY")) return Light::kBroken;
  if (has("FAILED")) return Light::kBroken;
  return Light::kWarn;
}

std::string supabaseWord(const std::string& status) {
  if (status == "ACTIVE_HEALTHY") return std::string(account_texts::kDatabaseActive);
  if (status == "INACTIVE" || status == "PAUSED")
    return std::string(account_texts::kDatabasePaused);
  if (status == "COMING_UP") return std::string(account_texts::kDatabaseComingUp);
  if (status == "ACTIVE_UNHEALTHY") return std::string(account_texts::kDatabaseUnhealthy);
  if (status == "RESTORING") return std::string(account_texts::kDatabaseRestoring);
  // Statuses without a fixed text are shown lowercased, so "GOING_DOWN" becomes "going_down".
  return lowerCase(status);
}

Light cloudflareLight(std::string_view status) {
  if (status == "failure") return Light::kBroken;
  if (status == "success") return Light::kOk;
  // Any status other than failure or success, including kNoDash, is a warning.
  return Light::kWarn;
}

Light renderLight(bool suspended, std::string_view status) {
  // Suspension wins over any status. "failed" is matched anywhere in the text, so "build_failed"
  // and "update_failed" both count as broken.
  if (suspended) return Light::kWarn;
  if (status.find("failed") != std::string_view::npos) return Light::kBroken;
  if (status == "live") return Light::kOk;
  return Light::kWarn;
}

// The body of a main request when the vendor's own host (not one a redirect led to) answered
// 200 with an object holding an array under `key` (or, with no key, an array); null otherwise.
// Only that answer proves the token.
const json* mainList(const HttpJSONAnswer& answer, const char* key) {
  // An answer from a redirect's host, a missing body or any status but 200 gives null. The check
  // then returns nothing.
  if (answer.status != 200 || answer.elsewhere || !answer.body) return nullptr;
  // With no key, the body must itself be the array.
  const json& list = key == nullptr ? *answer.body : field(*answer.body, key);
  return list.is_array() ? &list : nullptr;
}

// The first `limit` objects of `list`, in order; other elements are skipped.
std::vector<const json*> objects(const json& list, size_t limit = SIZE_MAX) {
  // `limit` counts the objects kept, not the elements scanned. Example: with limit 2 and [1, {},
  // "x", {}, {}], the result holds the objects at positions 1 and 3.
  std::vector<const json*> out;
  for (const json& element : list) {
    if (out.size() >= limit) break;
    if (element.is_object()) out.push_back(&element);
  }
  return out;
}

// The body of a per-entity answer; missing when there is none or another host gave it.
const json& bodyOr(const HttpJSONAnswer& answer) {
  static const json missing;
  // Unlike mainList, the status is not checked here. Only the host and the body's shape decide
  // what callers read.
  return answer.body && !answer.elsewhere ? *answer.body : missing;
}

// The pace values the checks pass in all lie between 0.3 and 3.0.
json metric(std::string_view label, std::string text, double pace) {
  return json{{"etichetta", label}, {"testo", std::move(text)}, {"ritmo", pace}};
}

}  // namespace

// One request lists up to 50 projects. Each project's embedded latest deployment supplies state,
// time and link, so no request is made per project.
std::optional<Beacon> vercelCheck(const std::string& token, const HttpCall& call,
                                  const ApiHosts& hosts, double now) {
  const ConnectorRow& self = own("vercel");
  HttpJSONAnswer answer = apiGet(call, hosts.base(self.id) + "/v9/projects?limit=50", token);
  const json* list = mainList(answer, "projects");
  if (list == nullptr) return std::nullopt;
  std::vector<BeaconItem> items;
  for (const json* project : objects(*list)) {
    const json* deployment = firstObject(field(*project, "latestDeployments"));
    // With no deployment, d is an empty json, so every read below falls back to its default.
    const json& d = deployment != nullptr ? *deployment : json();
    std::string state = textOr(d, "readyState", account_texts::kNoDash);
    std::optional<double> created;
    // createdAt is in milliseconds. Example: 1700000000000 becomes 1700000000 seconds before it
    // goes to ago.
    if (auto ms = number(field(d, "createdAt"))) created = *ms / 1000;
    std::optional<std::string> url = textOf(d, "url");
    json row = item(textOr(*project, "name"), fill(account_texts::kDeploy, {lowerCase(state)}),
                    vercelLight(state), created ? ago(created, now) : "",
                    url ? "https://" + *url : std::string(self.console) + "/dashboard");
    row["deploy"] = textOr(d, "uid");
    items.push_back(std::move(row));
  }
  return summarize(self, std::move(items), account_texts::kNounProjects);
}

std::optional<Beacon> netlifyCheck(const std::string& token, const HttpCall& call,
                                   const ApiHosts& hosts, double now) {
  const ConnectorRow& self = own("netlify");
  const std::string base = hosts.base(self.id);
  HttpJSONAnswer answer =
      apiGet(call, base + "/api/v1/sites?per_page=30&sort_by=updated_at", token);
  const json* list = mainList(answer, nullptr);
  if (list == nullptr) return std::nullopt;
  std::vector<BeaconItem> items;
  for (const json* site : objects(*list, kNetlifySites)) {
    HttpJSONAnswer deploys = apiGet(
        call,
        base + "/api/v1/sites/" + pathSegment(idText(field(*site, "id"))) + "/deploys?per_page=1",
        token);
    const json* deploy = firstObject(bodyOr(deploys));
    const json& d = deploy != nullptr ? *deploy : json();
    // The latest deploy's state is used first, then the site's own state, then kNoDash.
    std::string state = textOf(d, "state").value_or(textOr(*site, "state", account_texts::kNoDash));
    std::string link = textOf(*site, "admin_url").value_or(textOr(*site, "url"));
    json row =
        item(textOr(*site, "name"), fill(account_texts::kDeploy, {state}), netlifyLight(state),
             deploy != nullptr ? ago(isoDate(field(d, "created_at")), now) : "", link);
    // The deploy id and error message are empty when the site has no readable latest deploy.
    row["deploy"] = deploy != nullptr ? idText(field(d, "id")) : "";
    row["errore"] = textOr(d, "error_message");
    items.push_back(std::move(row));
  }
  return summarize(self, std::move(items), account_texts::kNounSites);
}

std::optional<Beacon> githubCheck(const std::string& token, const HttpCall& call,
                                  const ApiHosts& hosts, double now) {
  const ConnectorRow& self = own("github");
  const std::string base = hosts.base(self.id);
  HttpJSONAnswer answer = apiGet(call, base + "/user/repos?sort=pushed&per_page=12", token);
  const json* list = mainList(answer, nullptr);
  if (list == nullptr) return std::nullopt;
  std::vector<BeaconItem> items;
  for (const json* repo : objects(*list, kGithubRepositories)) {
    std::optional<double> pushed = isoDate(field(*repo, "pushed_at"));
    // Repositories pushed 14 days or more before `now` are skipped before any request, so they
    // cost nothing. A push time later than `now` is kept. A repository with no readable push time
    // is skipped too.
    if (!pushed || !(now - *pushed < kRecentPush)) continue;
    std::string fullName = textOr(*repo, "full_name");
    // "owner/name": each part is one segment of the path.
    std::string path;
    // Example: "acme/site" becomes pathSegment("acme") + "/" + pathSegment("site"). A name with no
    // slash becomes one segment, because substr with npos takes the rest.
    for (size_t start = 0;;) {
      size_t slash = fullName.find('/', start);
      path += pathSegment(fullName.substr(start, slash - start));
      if (slash == std::string::npos) break;
      path += '/';
      start = slash + 1;
    }
    HttpJSONAnswer runs = apiGet(call, base + "/repos/" + path + "/actions/runs?per_page=1", token);
    std::string title = textOf(*repo, "name").value_or(fullName);
    const json* run = firstObject(field(bodyOr(runs), "workflow_runs"));
    if (run != nullptr) {
      // Any status other than "completed" is shown as in progress with a warning light.
      bool completed = textOr(*run, "status") == "completed";
      std::string conclusion = textOr(*run, "conclusion");
      std::string word = completed ? conclusion : std::string(account_texts::kRunInProgress);
      Light light = Light::kWarn;
      if (completed) {
        // Every other conclusion, including "cancelled" or an empty one, counts as ok.
        light = (conclusion == "failure" || conclusion == "timed_out" ||
                 conclusion == "startup_failure")
                    ? Light::kBroken
                    : Light::kOk;
      }
      items.push_back(item(title, fill(account_texts::kCIRun, {word, textOr(*run, "name")}), light,
                           ago(isoDate(field(*run, "created_at")), now), textOr(*run, "html_url")));
    } else {
      // With no readable run, the repository still gets a row. The row is off and timed by its
      // last push.
      items.push_back(item(title, std::string(account_texts::kNoCI), Light::kOff, ago(pushed, now),
                           textOr(*repo, "html_url")));
    }
  }
  return summarize(self, std::move(items), account_texts::kNounRepositories);
}

std::optional<Beacon> supabaseCheck(const std::string& token, const HttpCall& call,
                                    const ApiHosts& hosts, double) {
  const ConnectorRow& self = own("supabase");
  // A single request is made, with no per-project requests. `now` is not used.
  HttpJSONAnswer answer = apiGet(call, hosts.base(self.id) + "/v1/projects", token);
  const json* list = mainList(answer, nullptr);
  if (list == nullptr) return std::nullopt;
  std::vector<BeaconItem> items;
  for (const json* project : objects(*list)) {
    std::string status = textOr(*project, "status", "UNKNOWN");
    std::string id = idText(field(*project, "id"));
    // Falls back to "ref" when "id" is missing or neither a string nor an integer.
    if (id.empty()) id = idText(field(*project, "ref"));
    items.push_back(
        item(textOr(*project, "name"),
             fill(account_texts::kDatabase, {supabaseWord(status), textOr(*project, "region")}),
             supabaseLight(status), "",
             std::string(self.console) + "/dashboard/project/" + pathSegment(id)));
  }
  return summarize(self, std::move(items), account_texts::kNounProjects);
}

std::optional<Beacon> sentryCheck(const std::string& token, const HttpCall& call,
                                  const ApiHosts& hosts, double) {
  const ConnectorRow& self = own("sentry");
  const std::string base = hosts.base(self.id);
  HttpJSONAnswer answer = apiGet(call, base + "/api/0/projects/", token);
  const json* list = mainList(answer, nullptr);
  if (list == nullptr) return std::nullopt;
  std::vector<BeaconItem> items;
  int64_t total = 0;
  // At most 10 projects, each costing one request for unresolved issues first seen in the last 24
  // hours.
  for (const json* project : objects(*list, kSentryProjects)) {
    std::string org = textOr(field(*project, "organization"), "slug");
    std::string slug = textOr(*project, "slug");
    HttpJSONAnswer issues =
        apiGet(call,
               base + "/api/0/projects/" + pathSegment(org) + "/" + pathSegment(slug) +
                   "/issues/?query=is:unresolved%20firstSeen:-24h&limit=25",
               token);
    size_t n = 0;
    // A missing or non-array body counts as zero issues. The count is capped at 25, matching the
    // request's limit.
    if (issues.body && issues.body->is_array()) n = std::min(issues.body->size(), kSentryIssues);
    total += static_cast<int64_t>(n);
    // Example: 0 issues is ok, 3 is a warning, 5 or more is broken.
    Light light = n == 0 ? Light::kOk : (n < 5 ? Light::kWarn : Light::kBroken);
    std::string state = n > 0 ? fill(account_texts::kNewErrors, {std::to_string(n)})
                              : std::string(account_texts::kNoNewErrors);
    std::string link;
    // Only an organization slug that passes hostLabel goes into the console host. Otherwise the
    // row has no link.
    if (hostLabel(org)) {
      link = "https://" + org + std::string(kSentryOrgConsoleSuffix) +
             "/issues/?project=" + pathSegment(idText(field(*project, "id")));
    }
    items.push_back(item(textOf(*project, "name").value_or(slug), state, light, "", link));
  }
  Beacon beacon = summarize(self, std::move(items), account_texts::kNounProjects);
  // Example: 7 new errors give 7/5 + 0.6 = 2.0. Twelve or more reach the cap of 3.0. None give
  // 0.6.
  beacon.metric = metric(account_texts::kMetricNewErrors, std::to_string(total),
                         std::min(static_cast<double>(total) / 5 + 0.6, 3.0));
  return beacon;
}

std::optional<Beacon> stripeCheck(const std::string& token, const HttpCall& call,
                                  const ApiHosts& hosts, double now) {
  const ConnectorRow& self = own("stripe");
  const std::string base = hosts.base(self.id);
  // Flooring keeps the created bound in whole seconds. Example: now 1700000000.9 gives 1700000000
  // - 691200 = 1699308800.
  const double seconds = std::floor(now);
  HttpJSONAnswer answer = apiGet(
      call, base + "/v1/charges?limit=100&created%5Bgte%5D=" + wholeText(seconds - kStripeWindow),
      std::nullopt, token);
  const json* list = mainList(answer, "data");
  if (list == nullptr) return std::nullopt;
  std::vector<const json*> charges = objects(*list);

  const double dayStart = seconds - kDay;
  double today = 0, before = 0;
  size_t failed = 0, count = 0;
  for (const json* charge : charges) {
    std::optional<int64_t> created = integer(field(*charge, "created"));
    // A charge without an integer "created" counts as older than the last day.
    bool day = created && static_cast<double>(*created) >= dayStart;
    std::string status = textOr(*charge, "status");
    if (status == "succeeded") {
      if (std::optional<int64_t> amount = integer(field(*charge, "amount"))) {
        (day ? today : before) += static_cast<double>(*amount) / 100;
      }
    }
    // Only the last day's charges are counted, whatever their status.
    if (day) {
      ++count;
      if (status == "failed") ++failed;
    }
  }
  std::string currency = "eur";
  // The currency comes from the first charge only. It is EUR when there are no charges or the
  // field is missing.
  if (!charges.empty()) currency = textOr(*charges.front(), "currency", "eur");
  currency = asciiUpper(currency);

  const std::string dashboard(self.console);
  Light payments = Light::kBroken;
  // Example: 0 failed is ok. 1 failed of 5 is a warning, since 4 < 5 and count > 1. 2 of 5 is
  // broken, since 8 ≥ 5. 1 of 1 is broken, because count must exceed 1.
  if (failed == 0) {
    payments = Light::kOk;
  } else if (4 * failed < count && count > 1) {
    payments = Light::kWarn;
  }
  std::vector<BeaconItem> items;
  items.push_back(item(std::string(account_texts::kPaymentsTitle),
                       failed > 0 ? fill(account_texts::kPaymentsRefused,
                                         {std::to_string(failed), std::to_string(count)})
                                  : fill(account_texts::kPaymentsAllWell, {std::to_string(count)}),
                       payments, "", dashboard + "/payments?status[0]=failed"));

  // A second request. If it fails or answers oddly, only the webhook rows are missing; the star
  // still stands.
  HttpJSONAnswer hooks = apiGet(call, base + "/v1/webhook_endpoints?limit=20", std::nullopt, token);
  const json& endpoints = field(bodyOr(hooks), "data");
  if (endpoints.is_array()) {
    for (const json* endpoint : objects(endpoints)) {
      if (textOr(*endpoint, "status") != "disabled") continue;
      items.push_back(item(std::string(account_texts::kWebhookDisabled), textOr(*endpoint, "url"),
                           Light::kBroken, "", dashboard + "/webhooks"));
    }
  }

  Beacon beacon = summarize(self, std::move(items), account_texts::kNounChecks);
  double pace = today > 0 ? 1.5 : 0.5;
  // Example: 300 today against 1400 before gives a daily average of 200 and a pace of 1.5. With no
  // earlier takings, the pace is 1.5 if there are any today and 0.5 otherwise.
  if (before / 7 > 0) pace = std::clamp(today / (before / 7), 0.3, 3.0);
  char amount[400];
  // "%.0f" rounds to the nearest unit, unlike wholeText, which truncates. Example: 12.6 shows as
  // "13".
  std::snprintf(amount, sizeof amount, "%.0f", today);
  beacon.metric = metric(account_texts::kMetricTakings, std::string(amount) + " " + currency, pace);
  return beacon;
}

std::optional<Beacon> cloudflareCheck(const std::string& token, const HttpCall& call,
                                      const ApiHosts& hosts, double) {
  const ConnectorRow& self = own("cloudflare");
  const std::string base = hosts.base(self.id);
  HttpJSONAnswer answer = apiGet(call, base + "/client/v4/accounts", token);
  const json* list = mainList(answer, "result");
  if (list == nullptr) return std::nullopt;
  std::vector<BeaconItem> items;
  // At most 3 accounts, each costing one projects request, with at most 15 projects kept per
  // account.
  for (const json* account : objects(*list, kCloudflareAccounts)) {
    // Encoded once, then used in both the request path and the console link.
    std::string accountId = pathSegment(idText(field(*account, "id")));
    HttpJSONAnswer projects =
        apiGet(call, base + "/client/v4/accounts/" + accountId + "/pages/projects", token);
    const json& result = field(bodyOr(projects), "result");
    // An account whose projects request fails adds no rows, but the check still returns a star.
    if (!result.is_array()) continue;
    for (const json* project : objects(result, kCloudflareProjects)) {
      std::string status = textOr(field(field(*project, "latest_deployment"), "latest_stage"),
                                  "status", account_texts::kNoDash);
      std::string name = textOr(*project, "name");
      items.push_back(
          item(name, fill(account_texts::kDeploy, {status}), cloudflareLight(status), "",
               std::string(self.console) + "/" + accountId + "/pages/view/" + pathSegment(name)));
    }
  }
  return summarize(self, std::move(items), account_texts::kNounProjects);
}

std::optional<Beacon> renderCheck(const std::string& token, const HttpCall& call,
                                  const ApiHosts& hosts, double) {
  const ConnectorRow& self = own("render");
  const std::string base = hosts.base(self.id);
  HttpJSONAnswer answer = apiGet(call, base + "/v1/services?limit=20", token);
  const json* list = mainList(answer, nullptr);
  if (list == nullptr) return std::nullopt;
  std::vector<BeaconItem> items;
  for (const json* entry : objects(*list, kRenderServices)) {
    const json& service = field(*entry, "service");
    // Entries without a service object are skipped before any request is made for them.
    if (!service.is_object()) continue;
    HttpJSONAnswer deploys = apiGet(
        call,
        base + "/v1/services/" + pathSegment(idText(field(service, "id"))) + "/deploys?limit=1",
        token);
    const json* first = firstObject(bodyOr(deploys));
    std::string status = first != nullptr
                             ? textOr(field(*first, "deploy"), "status", account_texts::kNoDash)
                             : std::string(account_texts::kNoDash);
    // Only the exact text "suspended" counts. A missing or non-string field counts as not
    // suspended.
    bool suspended = textOr(service, "suspended") == "suspended";
    items.push_back(item(
        textOr(service, "name"),
        suspended ? std::string(account_texts::kSuspended) : fill(account_texts::kDeploy, {status}),
        renderLight(suspended, status), "",
        textOf(service, "dashboardUrl").value_or(std::string(self.console))));
  }
  return summarize(self, std::move(items), account_texts::kNounServices);
}

std::optional<Beacon> posthogCheck(const std::string& token, const HttpCall& call,
                                   const ApiHosts& hosts, double) {
  const ConnectorRow& self = own("posthog");
  // Built once and shared by every call. The initialization of a function-local static is
  // thread-safe in C++11 and later.
  static const std::string kQuery =
      json{{"query",
            {{"kind", "HogQLQuery"},
             {"query",
              "select toDate(timestamp) as d, count() from events where event = '$pageview' and "
              "timestamp > now() - interval 8 day group by d order by d"}}}}
          .dump();
  const std::map<std::string, std::string> headers = {{"Authorization", "Bearer " + token},
                                                      {"Content-Type", "application/json"}};
  std::optional<json> body;
  // Tries the connector's own host, then the EU host, stopping at the first that answers with a
  // results array.
  for (std::string_view api : {self.id, kPosthogEU}) {
    // An empty call sends nothing, so the check returns nothing.
    if (!call) break;
    HttpJSONAnswer answer = call(HttpJSONRequest{hosts.base(api) + "/api/projects/@current/query/",
                                                 "POST", headers, kQuery, kPosthogTimeout});
    // The query's own answer holds its rows under "results".
    if (answer.status == 200 && !answer.elsewhere && answer.body &&
        field(*answer.body, "results").is_array()) {
      body = std::move(answer.body);
      break;
    }
  }
  if (!body) return std::nullopt;

  std::vector<double> series;
  const json& results = field(*body, "results");
  if (results.is_array()) {
    for (const json& row : results) {
      double value = 0;
      // Rows that are not arrays, or that lack a numeric count, count as 0. Each row therefore
      // still adds one value.
      if (row.is_array() && row.size() > 1) value = number(row[1]).value_or(0);
      series.push_back(value);
    }
  }
  // The last value is taken as today. The average covers all earlier values. Example: [100, 120,
  // 80, 150] gives today 150 and an average of 100.
  double today = series.empty() ? 0 : series.back();
  double average = 0;
  if (series.size() >= 2) {
    double sum = 0;
    for (size_t i = 0; i + 1 < series.size(); ++i) sum += series[i];
    average = sum / static_cast<double>(series.size() - 1);
  }
  std::string summary = fill(account_texts::kVisitsToday, {wholeText(today)});
  double pace = 1;
  // The isfinite test drops a ratio that overflows when the average is tiny.
  if (average > 0 && std::isfinite(today / average)) {
    // Truncates toward zero. Example: a ratio of 0.955 gives -4.5, then -4. The "+" is added only
    // for values that are not negative, since negative text already carries its minus.
    double change = std::trunc((today / average - 1) * 100);
    summary +=
        fill(account_texts::kVisitsAgainstAverage, {change >= 0 ? "+" : "", wholeText(change)});
    pace = std::clamp(today / average, 0.3, 3.0);
  }
  // Built directly rather than through summarize, so its light is always kOk whatever the counts.
  Beacon beacon{std::string(self.id), std::string(self.name), Light::kOk, summary, {}, ""};
  beacon.items.push_back(
      item(std::string(account_texts::kVisitsTitle),
           fill(account_texts::kPageviews, {wholeText(today), wholeText(average)}), Light::kOk, "",
           std::string(self.console) + "/web"));
  beacon.metric = metric(account_texts::kMetricVisits, wholeText(today), pace);
  return beacon;
}

AccountCheckFunction accountCheckFunction(std::string_view id) {
  const ConnectorRow* row = connectorRow(id);
  // Returns the check stored in the connector's row, or null when no row has this id.
  return row == nullptr ? nullptr : row->check;
}

}  // namespace zirta
