/*
 * Builds the GitHub and Vercel stars from the JSON that the gh and vercel tools print.
 * githubBeacon asks for the 12 most recently pushed repositories; githubBeaconFrom keeps those
 * pushed within maxDays and asks the run listing for each one's latest workflow run. vercelBeacon
 * asks for up to 20 projects; vercelBeaconFrom reads the first deployment listed for each. Every
 * row is a JSON object with the keys titolo, stato, luce, quando and link. The star's light and
 * summary come from counters gathered over the rows, and output that cannot be read yields an off
 * star naming the tool's check command.
 */
#include "zirta/stars/tool_beacons.h"

#include <cmath>

#include "zirta/core/clock.h"
#include "zirta/core/json_text.h"
#include "zirta/core/time_forms.h"
#include "zirta/core/unicode.h"
#include "zirta/stars/http_json.h"
#include "zirta/stars/texts.h"

namespace zirta {

namespace texts = star_texts;

namespace {

using nlohmann::json;

// Timeouts for each run of the tool, passed to platform::run.
constexpr double kGhTimeout = 25;
constexpr double kVercelTimeout = 30;

// `output` as an array whose every element is an object; nothing otherwise.
std::optional<json> arrayOfObjects(std::optional<json> value) {
  // An empty array passes here, so each caller handles the case of no elements itself.
  if (!value || !value->is_array()) return std::nullopt;
  for (const json& element : *value) {
    if (!element.is_object()) return std::nullopt;
  }
  return value;
}

Beacon star(const char* id, const char* name, Light light, std::string summary,
            std::vector<BeaconItem> items = {}) {
  return Beacon{id, name, light, std::move(summary), std::move(items), ""};
}

Beacon github(Light light, std::string summary, std::vector<BeaconItem> items = {}) {
  return star("github", "GitHub", light, std::move(summary), std::move(items));
}

Beacon vercel(Light light, std::string summary, std::vector<BeaconItem> items = {}) {
  return star("vercel", "Vercel", light, std::move(summary), std::move(items));
}

}  // namespace

Beacon githubBeaconFrom(const std::optional<std::string>& listing, const RunListing& runListing,
                        double now) {
  // Absent output and JSON that is not an array of objects end the same way: an off star with
  // kGhSilent.
  std::optional<json> repositories =
      arrayOfObjects(listing ? decodeJSONBody(*listing) : std::nullopt);
  if (!repositories) return github(Light::kOff, std::string(texts::kGhSilent));

  std::vector<BeaconItem> items;
  int failed = 0, running = 0, withCI = 0;
  for (const json& repository : *repositories) {
    std::optional<double> pushed = iso(textOf(repository, "pushed_at").value_or(""));
    // A repository with no readable pushed_at, or pushed 14 × 86400 = 1,209,600 seconds or more
    // before now, gets no row, and runListing is never called for it.
    if (!pushed || now - *pushed >= maxDays * 86400.0) continue;

    std::string link = textOf(repository, "html_url").value_or("");
    // The title falls back to full_name, then to an empty string. The push age in quando is
    // replaced below by the run's age when a run is listed.
    json item = {
        {"titolo",
         textOf(repository, "name").value_or(textOf(repository, "full_name").value_or(""))},
        {"quando", ago(pushed, now)},
        {"link", link}};
    std::optional<std::string> runs = runListing(textOf(repository, "full_name").value_or(""));
    std::optional<json> listed = runs ? decodeJSONBody(*runs) : std::nullopt;
    // Only the first element of the run listing counts. An empty listing, a non-array or a
    // non-object first element gives a "nessuna CI" row with an off light, not counted in withCI.
    if (listed && listed->is_array() && !listed->empty() && listed->front().is_object()) {
      const json& run = listed->front();
      ++withCI;
      std::optional<std::string> status = textOf(run, "status");
      std::string conclusion = textOf(run, "conclusion").value_or("");
      std::string state;
      Light light = Light::kOk;
      // An absent status also compares unequal to "completed", so such a run counts as in
      // progress. That is why *status below is always "completed".
      if (status != "completed") {
        state = texts::kRunInProgress;
        light = Light::kWarn;
        ++running;
      } else if (conclusion == "failure" || conclusion == "timed_out" ||
                 conclusion == "startup_failure") {
        state = texts::kRunFailed;
        light = Light::kBroken;
        ++failed;
      } else if (conclusion == "success") {
        state = texts::kRunGreen;
      } else {
        // An unlisted outcome keeps an ok light and shows the raw word, e.g. conclusion
        // "cancelled" gives the state "cancelled".
        state = !conclusion.empty() ? conclusion : *status;
      }
      // E.g. state "verde", run "build", branch "main" gives "CI verde · build su main".
      item["stato"] = fill(texts::kCIRow, {state, textOf(run, "name").value_or(""),
                                           textOf(run, "headBranch").value_or("")});
      item["luce"] = lightValue(light);
      // Without a run url the row keeps the repository's html_url.
      item["link"] = textOf(run, "url").value_or(link);
      std::optional<std::string> created = textOf(run, "createdAt");
      item["quando"] = ago(created ? iso(*created) : std::nullopt, now);
    } else {
      item["stato"] = texts::kNoCI;
      item["luce"] = lightValue(Light::kOff);
    }
    items.push_back(std::move(item));
  }

  // Every active repository adds a row, so this is reached only when none was pushed recently.
  if (items.empty()) {
    return github(Light::kOff, fill(texts::kNoRecentRepository, {std::to_string(maxDays)}));
  }
  // Failures outrank runs in progress, e.g. 2 failed and 3 running give a broken star reading "2
  // CI rotte".
  if (failed > 0) {
    return github(Light::kBroken,
                  failed == 1 ? std::string(texts::kOneCIFailed)
                              : fill(texts::kCIFailed, {std::to_string(failed)}),
                  std::move(items));
  }
  if (running > 0) {
    return github(Light::kWarn, fill(texts::kRunsInProgress, {std::to_string(running)}),
                  std::move(items));
  }
  // E.g. 3 active repositories with no listed runs give an ok star reading "3 repository attivi,
  // nessuna CI".
  if (withCI == 0) {
    std::string count = std::to_string(items.size());
    return github(Light::kOk, fill(texts::kActiveWithoutCI, {count}), std::move(items));
  }
  return github(Light::kOk, std::string(texts::kAllGreen), std::move(items));
}

Beacon githubBeacon(const std::optional<std::string>& tool) {
  if (!tool) return github(Light::kOff, std::string(texts::kGhMissing));
  std::optional<std::string> listing =
      platform::run(*tool, {"api", "user/repos?sort=pushed&per_page=12"}, kGhTimeout);
  // The lambda captures tool by reference. That is sound only because githubBeaconFrom calls it
  // before returning.
  return githubBeaconFrom(
      listing,
      [&](const std::string& fullName) {
        return platform::run(*tool,
                             {"run", "list", "-R", fullName, "-L", "1", "--json",
                              "conclusion,status,name,url,createdAt,headBranch"},
                             kGhTimeout);
      },
      nowSeconds());
}

Beacon vercelBeaconFrom(const std::optional<std::string>& output, double now) {
  std::optional<json> listing = output ? decodeJSONBody(*output) : std::nullopt;
  std::optional<json> projects;
  // Only an object holding a "projects" array of objects is read. Anything else falls to
  // kVercelSilent.
  if (listing && listing->is_object()) {
    if (auto it = listing->find("projects"); it != listing->end()) projects = arrayOfObjects(*it);
  }
  if (!projects) return vercel(Light::kOff, std::string(texts::kVercelSilent));
  if (projects->empty()) return vercel(Light::kOff, std::string(texts::kNoVercelProject));

  std::vector<BeaconItem> items;
  int failures = 0, builds = 0;
  for (const json& project : *projects) {
    const json* deployment = nullptr;
    if (auto it = project.find("latestDeployments");
        it != project.end() && it->is_array() && !it->empty() && it->front().is_object()) {
      deployment = &it->front();
    }
    // A project with no usable deployment keeps "—" as its state, an off light, no moment and an
    // empty link.
    std::string state = std::string(texts::kNoDeployState);
    std::optional<double> moment;
    std::string link;
    if (deployment != nullptr) {
      state = textOf(*deployment, "readyState").value_or(state);
      if (auto it = deployment->find("createdAt"); it != deployment->end() && it->is_number()) {
        // Beyond year 9999 a number is no moment (and would not fit the age's count of days).
        double seconds = it->get<double>() / 1000;
        if (representableMoment(seconds)) moment = seconds;
      }
      if (std::optional<std::string> url = textOf(*deployment, "url")) {
        // The vendor gives the host without a scheme.
        bool hasScheme = url->starts_with("https://") || url->starts_with("http://");
        link = hasScheme ? *url : "https://" + *url;
      }
    }
    // An unlisted readyState stays off and is counted nowhere, yet still gets a row, lowercased,
    // e.g. "deploy ready".
    Light light = Light::kOff;
    if (state == "ERROR" || state == "CANCELED") {
      light = Light::kBroken;
      ++failures;
    } else if (state == "BUILDING" || state == "QUEUED" || state == "INITIALIZING") {
      light = Light::kWarn;
      ++builds;
    } else if (state == "READY") {
      light = Light::kOk;
    }
    items.push_back(json{{"titolo", textOf(project, "name").value_or("")},
                         {"stato", fill(texts::kDeployRow, {lowerCase(state)})},
                         {"luce", lightValue(light)},
                         {"quando", ago(moment, now)},
                         {"link", link}});
  }

  // A single failure has its own singular text instead of the "{n}" pattern.
  if (failures == 1) {
    return vercel(Light::kBroken, std::string(texts::kOneDeployFailed), std::move(items));
  }
  if (failures > 1) {
    return vercel(Light::kBroken, fill(texts::kDeploysFailed, {std::to_string(failures)}),
                  std::move(items));
  }
  if (builds > 0) {
    return vercel(Light::kWarn, fill(texts::kDeploysBuilding, {std::to_string(builds)}),
                  std::move(items));
  }
  // The count covers every project, including those with no deployment or an unlisted state.
  std::string count = std::to_string(projects->size());
  return vercel(Light::kOk, fill(texts::kProjectsOnline, {count}), std::move(items));
}

Beacon vercelBeacon(const std::optional<std::string>& tool) {
  if (!tool) return vercel(Light::kOff, std::string(texts::kVercelMissing));
  return vercelBeaconFrom(platform::run(*tool, {"api", "/v9/projects?limit=20"}, kVercelTimeout),
                          nowSeconds());
}

}  // namespace zirta
