/*
 * Turns a service whose light is red or yellow into a briefing for the claude program and hands it
 * over. The briefing lists the service's broken or warning items, each with a deploy log fetched
 * from Vercel or Netlify when there is a token, or else the item's own error text. The project
 * that uses the service picks the working folder. The briefing is always written to a file first;
 * a terminal script is then tried, and if any step of that fails, the briefing goes to the
 * clipboard and the desktop app opens.
 */
#include "zirta/projects/ask_claude.h"

#include <deque>
#include <vector>

#include "zirta/accounts/connector.h"
#include "zirta/accounts/token_store.h"
#include "zirta/agent/engines.h"
#include "zirta/core/json_text.h"
#include "zirta/core/text_forms.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/clipboard.h"
#include "zirta/platform/files.h"
#include "zirta/platform/open_uri.h"
#include "zirta/platform/terminal.h"
#include "zirta/projects/constellations.h"
#include "zirta/projects/texts.h"
#include "zirta/stars/beacon.h"
#include "zirta/stars/http_json.h"

namespace zirta {

namespace {

using nlohmann::json;
namespace texts = project_texts;

// The last non-empty "/"-separated part of `link`; empty when there is none.
std::string lastPart(std::string_view link) {
  while (!link.empty() && link.back() == '/') link.remove_suffix(1);
  // Trailing slashes are dropped first, so "runs/123/" gives "123", a link without a slash is
  // returned whole, and "///" gives empty.
  size_t slash = link.rfind('/');
  return std::string(slash == std::string_view::npos ? link : link.substr(slash + 1));
}

}  // namespace

// Any status but 200 gives nothing, so the callers fall back to the item's own error text.
std::optional<nlohmann::json> fetchText(const std::string& url, const std::string& bearer) {
  HttpJSONAnswer answer = httpJSON(url, "GET", {{"Authorization", "Bearer " + bearer}});
  if (answer.status != 200) return std::nullopt;
  return answer.body;
}

// Each embedded quote closes the quoting, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
std::string shellQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

// An event's line is its "text", or else its payload's "text"; events with neither are skipped.
// The deque keeps only the last kVercelLogLines lines. An array without any text gives an empty
// log, which deployLog returns as it is.
std::optional<std::string> vercelLog(const json& events) {
  if (!events.is_array()) return std::nullopt;
  std::deque<std::string> lines;
  for (const json& event : events) {
    std::optional<std::string> line = textOf(event, "text");
    if (!line && event.is_object()) {
      auto payload = event.find("payload");
      if (payload != event.end()) line = textOf(*payload, "text");
    }
    if (!line) continue;
    lines.push_back(std::move(*line));
    if (lines.size() > kVercelLogLines) lines.pop_front();
  }
  return join(std::vector<std::string>(lines.begin(), lines.end()), "\n");
}

// The error message comes first, then the summary as compact JSON, one per line; an object with
// neither gives empty text.
std::optional<std::string> netlifyLog(const json& deploy) {
  if (!deploy.is_object()) return std::nullopt;
  std::vector<std::string> parts;
  if (std::optional<std::string> message = textOf(deploy, "error_message")) {
    parts.push_back(std::move(*message));
  }
  auto summary = deploy.find("summary");
  if (summary != deploy.end() && summary->is_object()) parts.push_back(compactJSON(*summary));
  return join(parts, "\n");
}

// Fetches the log only when the item names a deploy, the service is vercel or netlify and a token
// is stored; any other case or failed fetch answers the item's "errore" text.
std::string deployLog(const std::string& service, const json& item, const ApiHosts& hosts) {
  const std::string deploy = itemText(item, "deploy");
  if (!deploy.empty() && (service == "vercel" || service == "netlify")) {
    if (std::optional<std::string> token = loadToken(service)) {
      std::optional<std::string> log;
      if (service == "vercel") {
        std::optional<json> events = fetchText(
            hosts.base(service) + "/v3/deployments/" + pathSegment(deploy) + "/events?limit=200",
            *token);
        if (events) log = vercelLog(*events);
      } else {
        std::optional<json> answer =
            fetchText(hosts.base(service) + "/api/v1/deploys/" + pathSegment(deploy), *token);
        if (answer) log = netlifyLog(*answer);
      }
      if (log) return *log;
    }
  }
  return itemText(item, "errore");
}

std::string deployLog(const std::string& service, const json& item) {
  return deployLog(service, item, apiHosts());
}

// Items of "voci" lit broken or warn, in their order; a star without a usable "voci" array gives
// an empty array.
json troubledItems(const json& star) {
  json troubled = json::array();
  if (!star.is_object()) return troubled;
  auto items = star.find("voci");
  if (items == star.end() || !items->is_array()) return troubled;
  for (const json& item : *items) {
    std::string light = itemText(item, "luce");
    if (light == "broken" || light == "warn") troubled.push_back(item);
  }
  return troubled;
}

std::string briefing(const json& star, const std::string& starID, const ItemLog& logOf) {
  const std::string name = textOf(star, "nome").value_or(starID);
  // A missing "luce" compares unequal, so such a star is called yellow.
  const bool red = textOf(star, "luce") == "broken";
  std::vector<std::string> lines;
  lines.push_back(fill(texts::kBriefingOpening, {name, red ? texts::kRed : texts::kYellow,
                                                 textOf(star, "riassunto").value_or("")}));
  lines.push_back("");
  const json troubled = troubledItems(star);
  size_t shown = 0;
  for (const json& item : troubled) {
    // The test runs before the increment, so exactly kBriefingItems items are listed: with a limit
    // of 3, the fourth pass sees 3 and stops.
    if (shown++ == kBriefingItems) break;
    const std::string link = itemText(item, "link");
    std::string line = fill(texts::kItemLine, {itemText(item, "titolo"), itemText(item, "stato")});
    if (!link.empty()) line += fill(texts::kItemLink, {link});
    lines.push_back(std::move(line));
    const std::string log = logOf(item);
    if (!log.empty()) {
      // The log is made valid UTF-8 before it is cut, so the cut counts whole graphemes and never
      // splits a character.
      lines.push_back(std::string(texts::kLogHeading) + "\n" + std::string(texts::kLogFence) +
                      "\n" + firstGraphemes(validUTF8(log), kBriefingLogCharacters) + "\n" +
                      std::string(texts::kLogFence));
    }
    // For github, the last part of the link is taken as the run identifier for the line about the
    // full log.
    if (starID == "github" && !link.empty()) {
      const std::string run = lastPart(link);
      if (!run.empty()) lines.push_back(fill(texts::kFullLog, {run}));
    }
  }
  if (troubled.empty()) lines.push_back(std::string(texts::kStatusPageTrouble));
  lines.push_back("");
  lines.push_back(std::string(texts::kBriefingClosing));
  return validUTF8(join(lines, "\n"));
}

// Prefers a constellation using the service whose lower-cased name appears in a troubled item's
// lower-cased title: a title "build of shop-web failed" matches a constellation named "Shop".
// Without such a match, the first constellation using the service is answered; one without a name
// can only be that fallback.
std::optional<json> starProject(const json& constellations, const std::string& starID,
                                const json& troubled) {
  if (!constellations.is_array()) return std::nullopt;
  std::vector<std::string> titles;
  if (troubled.is_array()) {
    for (const json& item : troubled) titles.push_back(lowerCase(itemText(item, "titolo")));
  }
  std::optional<json> first;
  for (const json& constellation : constellations) {
    if (!constellation.is_object()) continue;
    auto services = constellation.find("servizi");
    if (services == constellation.end() || !services->is_array()) continue;
    bool uses = false;
    for (const json& service : *services) uses = uses || service == starID;
    if (!uses) continue;
    if (!first) first = constellation;
    const std::string name = lowerCase(textOf(constellation, "nome").value_or(""));
    if (name.empty()) continue;
    for (const std::string& title : titles) {
      if (title.find(name) != std::string::npos) return constellation;
    }
  }
  return first;
}

// Text holding a NUL byte cannot be carried by the script, so any such value gives no script. The
// briefing reaches the program as one argument, read from its file by "$(cat ...)" inside double
// quotes.
std::optional<std::string> claudeScript(const std::string& interpreter,
                                        const std::filesystem::path& folder,
                                        const std::string& claude,
                                        const std::filesystem::path& briefingFile) {
  for (std::string_view value : {std::string_view(folder.native()), std::string_view(claude),
                                 std::string_view(briefingFile.native())}) {
    if (value.find('\0') != std::string_view::npos) return std::nullopt;
  }
  return interpreter + "\n" + "cd " + shellQuoted(folder.native()) + "\n" + "clear\n" + "exec " +
         shellQuoted(claude) + " \"$(cat " + shellQuoted(briefingFile.native()) + ")\"\n";
}

// Slashes and NUL bytes become '-', so "a/b" becomes "a-b", a single file name inside the claude
// folder.
std::string fileNamePart(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '/' || c == '\0') c = '-';
  }
  return out;
}

std::filesystem::path claudeFolder(const std::filesystem::path& home) {
  return platform::orleaFolder(home) / "claude";
}

json askClaude(const std::string& starID, const json& stars, const std::filesystem::path& home,
               double now) {
  const json* star = nullptr;
  if (stars.is_array()) {
    for (const json& candidate : stars) {
      if (textOf(candidate, "id") == starID) {
        star = &candidate;
        break;
      }
    }
  }
  // The star is looked up by its "id"; an unknown id answers an error object instead of a
  // briefing.
  if (star == nullptr) return json{{"errore", texts::kStarNotFound}};

  const ApiHosts hosts = apiHosts(platform::Preferences(home));
  const std::string text =
      briefing(*star, starID, [&](const json& item) { return deployLog(starID, item, hosts); });
  const std::optional<json> project =
      starProject(constellationsJSON(home, false, now), starID, troubledItems(*star));
  json projectName = nullptr;
  // Without a matching project, or one without "percorso", the terminal starts in the home folder.
  std::filesystem::path folder = home;
  if (project) {
    if (auto projectNameText = textOf(*project, "nome")) projectName = *projectNameText;
    if (auto path = textOf(*project, "percorso")) folder = *path;
  }

  const std::filesystem::path claudeFiles = claudeFolder(home);
  const std::filesystem::path briefingFile =
      claudeFiles / fill(texts::kBriefingFile, {fileNamePart(starID)});
  // The script reads the briefing from this file, so a failed write rules out the terminal.
  const bool briefingWritten = platform::writeFileAtomically(briefingFile, text);
  // Claude Code in a terminal only when every step of it happened; otherwise the clipboard.
  if (std::optional<std::string> claude = claudeCodePath(home); claude && briefingWritten) {
    std::optional<std::string> script =
        claudeScript(platform::interpreterLine(), folder, *claude, briefingFile);
    const std::filesystem::path scriptFile =
        claudeFiles /
        fill(texts::kScriptFile, {fileNamePart(textOf(*star, "nome").value_or(starID))});
    if (script && platform::writeFileAtomically(scriptFile, *script, 0755) &&
        platform::openInTerminal(scriptFile)) {
      return json{{"ok", true}, {"dove", texts::kInTerminal}, {"progetto", projectName}};
    }
  }
  // Reached when the claude program is not found or any terminal step failed; the answer is still
  // ok, naming the clipboard as where the briefing went.
  platform::putOnClipboard(text);
  platform::openApplication(kClaudeDesktopApp);
  return json{{"ok", true}, {"dove", texts::kOnClipboard}, {"progetto", projectName}};
}

}  // namespace zirta
