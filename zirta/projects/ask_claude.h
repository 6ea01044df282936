// Handing a troubled star to Claude: a short Italian briefing of what is wrong (the failing items,
// the last lines of a failed deploy's log from Vercel or Netlify, where GitHub keeps a failed
// run's log), written to "claude/{star id}.txt" in our data folder, and Claude Code
// started in a terminal in the folder of the project the star belongs to, with the briefing as
// its first message. Without Claude Code or a terminal the briefing goes to the clipboard and the
// Claude application is opened. Blocking (deploy logs are fetched, 15 seconds at most each);
// thread-safe: calls share nothing but the files they write, which are replaced atomically.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "zirta/accounts/vendors.h"
#include "zirta/core/clock.h"
#include "zirta/platform/home.h"

namespace zirta {

// At most this many troubled items in a briefing.
inline constexpr size_t kBriefingItems = 5;
// A deploy's log is cut to this many user-perceived characters in a briefing.
inline constexpr size_t kBriefingLogCharacters = 6000;
// A Vercel deploy's log keeps this many of its last events.
inline constexpr size_t kVercelLogLines = 60;
// The Claude desktop application.
inline constexpr const char* kClaudeDesktopApp = "com.anthropic.claudefordesktop";

// `text` as one shell word: in single quotes, each single quote written as '\''.
std::string shellQuoted(std::string_view text);

// The JSON body of a GET of `url` with "Authorization: Bearer {bearer}" (15-second time-out)
// when the answer's status is 200; nothing otherwise.
std::optional<nlohmann::json> fetchText(const std::string& url, const std::string& bearer);

// The log of Vercel's answer to a deploy's events: each event's "text", or its "payload"'s
// "text", when a string (other events are skipped), the last kVercelLogLines joined with line
// feeds. Nothing when the answer is not an array.
std::optional<std::string> vercelLog(const nlohmann::json& events);
// The log of Netlify's answer about a deploy: its "error_message" when a string and its "summary"
// when an object, as compact JSON, joined with a line feed. Nothing when the answer is not an
// object.
std::optional<std::string> netlifyLog(const nlohmann::json& deploy);

// The log of a star's item for the briefing. With a non-empty text "deploy" and a stored token for
// `service`, "vercel" and "netlify" ask their API (at `hosts`, the deploy in one path segment);
// for any other service, without deploy or token, or when the API gives no usable answer, the
// item's "errore" when it is a text, else the empty text.
std::string deployLog(const std::string& service, const nlohmann::json& item,
                      const ApiHosts& hosts);
// The same with the API bases of the user's preference store.
std::string deployLog(const std::string& service, const nlohmann::json& item);

// The log of an item, as deployLog gives it.
using ItemLog = std::function<std::string(const nlohmann::json& item)>;

// The items of `star`'s "voci" whose "luce" is "broken" or "warn", in order.
nlohmann::json troubledItems(const nlohmann::json& star);

// The briefing about `star` (a star object: "nome", "luce", "riassunto", "voci") whose id is
// `starID`: the opening line, the first kBriefingItems troubled items with their logs (cut to
// kBriefingLogCharacters user-perceived characters) and, for GitHub, the command for the whole
// log; the status-page line when no item is troubled; the closing request. Always valid UTF-8.
std::string briefing(const nlohmann::json& star, const std::string& starID, const ItemLog& logOf);

// Among `constellations` (objects with "nome", "percorso", "servizi"), those whose "servizi"
// hold `starID`: the first whose lower-cased "nome" occurs in the lower-cased "titolo" of one of
// `troubled`, else the first; nothing when none uses the service.
std::optional<nlohmann::json> starProject(const nlohmann::json& constellations,
                                          const std::string& starID,
                                          const nlohmann::json& troubled);

// The script a terminal runs to start Claude Code at `claude` in `folder` with the text of
// `briefingFile` as its one argument: `interpreter` (an interpreter line), "cd", "clear" and
// "exec", every value quoted with shellQuoted, ending with a line feed. Nothing when a value holds
// a NUL, which no shell word can carry.
std::optional<std::string> claudeScript(const std::string& interpreter,
                                        const std::filesystem::path& folder,
                                        const std::string& claude,
                                        const std::filesystem::path& briefingFile);

// `name` made a single file name: every "/" and NUL becomes "-".
std::string fileNamePart(std::string_view name);

// The folder "claude" in our data folder under `home` (~/.local/share/orlea-zirta/claude).
std::filesystem::path claudeFolder(const std::filesystem::path& home = platform::home());

// Asks Claude about the star `starID` of `stars` (the list of star objects of the star cache; not
// a list counts as empty). Writes the briefing to the claude folder, chooses the project (from
// the constellations of `home`, cached or scanned) and its folder (`home` without a project).
// With Claude Code installed, a script written and a terminal started on it: {"ok": true,
// "dove": "terminale", "progetto": the project's name or null}. Otherwise the briefing goes to
// the clipboard, the Claude application is opened when installed, and "dove" is "appunti".
// {"errore": "Stella non trovata"} when no star has the id.
nlohmann::json askClaude(const std::string& starID, const nlohmann::json& stars,
                         const std::filesystem::path& home = platform::home(),
                         double now = nowSeconds());

}  // namespace zirta
