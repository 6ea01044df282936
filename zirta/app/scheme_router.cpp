/*
 * Turns one request of the page into one answer. A path under the API prefix must first pass the
 * page-key check, then goes to the route whose path matches it exactly, and the route's result is
 * sent back as a no-store JSON answer. Any other path is looked up in the web folder, and every
 * refusal there gives the same plain-text 404. A route that throws is logged to standard error and
 * answered with an internal-error object. answerScheme adds Content-Length last, after whichever
 * branch built the body.
 */
#include "zirta/app/scheme_router.h"

#include <sodium.h>
#include <strings.h>

#include <algorithm>
#include <exception>
#include <iostream>
#include <string_view>

#include "zirta/accounts/account_stars.h"
#include "zirta/app/routes.h"
#include "zirta/app/texts.h"
#include "zirta/core/json_text.h"
#include "zirta/platform/files.h"
#include "zirta/platform/percent_decoding.h"

namespace zirta {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Only a path that starts with this full prefix, slash included, reaches the API. A bare "/api"
// falls to the static branch and is looked up as a file.
constexpr std::string_view kApiPrefix = "/api/";

// Pairs an exact API path with the function that answers it. Lookup is a linear scan of kRoutes in
// table order.
struct RouteEntry {
  std::string_view path;
  Route route;
};

// Every route of the API; a path is compared exactly.
constexpr RouteEntry kRoutes[] = {
    {"/api/zirta", zirtaRoute},
    {"/api/stelle", starsRoute},
    {"/api/catalogo", catalogRoute},
    {"/api/riscrivi", rewriteRoute},
    {"/api/invia", sendRoute},
    {"/api/github-oauth", githubOAuthRoute},
    {"/api/costellazioni", constellationsRoute},
    {"/api/storia", historyRoute},
    {"/api/cielo", skyRoute},
    {"/api/claude", claudeRoute},
    {"/api/account", accountRoute},
    {"/api/settings", settingsRoute},
    {"/api/estensioni", extensionsRoute},
    {"/api/azione", actionRoute},
    {"/api/leggi", readRoute},
    {"/api/silenzio", silenceRoute},
    {"/api/desktop", desktopRoute},
    {"/api/settimana", weekRoute},
    {"/api/mail", mailRoute},
    {"/api/prova", testNotificationRoute},
    {"/api/apri", openRoute},
    {"/api/aggiornamento", updateStateRoute},
    {"/api/aggiorna", installUpdateRoute},
    {"/api/accesso", accessRoute},
    {"/api/iphone", iphoneRoute},
    {"/api/fonti", sourcesRoute},
    {"/api/conversazione", conversationRoute},
    {"/api/copia", copyRoute},
};

// Sends text that is already JSON as it is, without parsing it again. Routes that hand back an
// encoded body use it, and jsonAnswer ends here too.
WebAnswer encodedAnswer(std::string text, int status) {
  WebAnswer answer;
  answer.status = status;
  answer.headers = {{"Content-Type", "application/json; charset=utf-8"},
                    {"Cache-Control", "no-store"}};
  answer.body = std::move(text);
  return answer;
}

// If encoding throws, the answer keeps its status but carries "{}", so the body is still a JSON
// object.
WebAnswer jsonAnswer(const json& object, int status) {
  try {
    return encodedAnswer(compactJSON(object), status);
  } catch (const std::exception&) {
    return encodedAnswer("{}", status);
  }
}

// Every failure of the static branch ends here, so a missing file and a refused name give the same
// answer.
WebAnswer notFoundFile() {
  WebAnswer answer;
  answer.status = 404;
  answer.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"Cache-Control", "no-store"}};
  answer.body = scene_texts::kNotFound;
  return answer;
}

// Only the last extension counts and the match is case-sensitive. "a.PNG" and "stella.svg" both
// fall to application/octet-stream.
std::string_view contentType(const fs::path& file) {
  const std::string extension = file.extension().string();
  if (extension == ".html") return "text/html; charset=utf-8";
  if (extension == ".js") return "text/javascript; charset=utf-8";
  if (extension == ".jpg") return "image/jpeg";
  if (extension == ".png") return "image/png";
  if (extension == ".css") return "text/css";
  return "application/octet-stream";
}

// The file a static path names inside `web`, or nothing. The path arrives still
// percent-encoded, and the web view hands orlea://app//etc/passwd over as "//etc/passwd": so
// ".." is refused raw and decoded, a NUL or an absolute name is refused, and the canonical file
// (links followed) must lie inside the canonical folder.
std::optional<fs::path> staticFile(const std::string& path, const fs::path& web) {
  if (path.find("..") != std::string::npos) return std::nullopt;
  // "/" maps to index.html, and any other path only loses its first character. So "//etc/passwd"
  // becomes "/etc/passwd" and is refused by the leading-slash check below.
  const std::string relative = path == "/" ? "index.html" : path.substr(1);
  std::optional<std::string> name = platform::percentDecoded(relative);
  if (!name || name->empty() || name->find("..") != std::string::npos ||
      name->find('\0') != std::string::npos || (*name)[0] == '/') {
    return std::nullopt;
  }
  std::error_code ec;
  const fs::path folder = fs::canonical(web, ec);
  if (ec) return std::nullopt;
  // canonical fails on a missing file and follows links. A link inside the folder whose target
  // lies outside resolves to that target and fails the containment check below.
  const fs::path file = fs::canonical(folder / *name, ec);
  if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
  // The comparison goes component by component, so folder "/t/Web" against file "/t/Web2/x"
  // differs at "Web2", which a plain string prefix would accept. The second test refuses a file
  // that is the folder itself.
  auto [end, rest] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  if (end != folder.end() || rest == file.end()) return std::nullopt;
  return file;
}

WebAnswer staticAnswer(const WebRequest& request, const SceneContext& context) {
  if (!context.webFolder) return notFoundFile();
  // An empty path is treated as "/", so it serves index.html.
  const std::string path = request.path.empty() ? "/" : request.path;
  auto file = staticFile(path, *context.webFolder);
  if (!file) return notFoundFile();
  auto bytes = platform::readFile(*file);
  if (!bytes) return notFoundFile();
  WebAnswer answer;
  answer.headers = {{"Content-Type", std::string(contentType(*file))},
                    {"Cache-Control", "no-store"}};
  answer.body = std::move(*bytes);
  return answer;
}

// Whether the request carries the page's key, compared in constant time: a key header that
// repeats must carry it each time.
bool carriesPageKey(const WebRequest& request, const std::string& key) {
  // An empty context key refuses every call, including one whose header value is also empty.
  if (key.empty()) return false;
  bool carried = false;
  for (const auto& [name, value] : request.headers) {
    if (strcasecmp(name.c_str(), kPageKeyHeader) != 0) continue;
    // The length check comes first because sodium_memcmp compares exactly key.size() bytes. A
    // wrong value in any copy of the header refuses the call, even after a right one.
    if (value.size() != key.size() || sodium_memcmp(value.data(), key.data(), key.size()) != 0) {
      return false;
    }
    carried = true;
  }
  return carried;
}

WebAnswer apiAnswer(const WebRequest& request, SceneContext& context) {
  if (!carriesPageKey(request, context.pageKey)) {
    return jsonAnswer({{"errore", scene_texts::kRequestRefused}}, 403);
  }
  // Query pairs go in first and the body's pairs are added after, so both reach the route in one
  // map.
  QueryMap parameters = queryMap(request.query);
  // Drafts, tokens and settings travel in a POST's body rather than in the address, which ends
  // up in logs and the inspector.
  if (request.method == "POST") addQueryPairs(parameters, request.body);
  // Paths are not decoded or case-folded, so "/api/ZIRTA", "/api/zirta/" and "/api/%7Airta" all
  // miss the table.
  for (const RouteEntry& entry : kRoutes) {
    if (entry.path != request.path) continue;
    try {
      RouteAnswer answer = entry.route(parameters, context);
      if (answer.encoded) return encodedAnswer(std::move(*answer.encoded), answer.status);
      return jsonAnswer(answer.body, answer.status);
    } catch (const std::exception& e) {
      std::cerr << request.path << ": " << e.what() << std::endl;
    } catch (...) {
      std::cerr << request.path << ": eccezione sconosciuta" << std::endl;
    }
    // A throwing route is still answered with status 200, so the page reads the error object like
    // any other answer.
    return jsonAnswer({{"errore", scene_texts::kInternalError}}, 200);
  }
  // This is the only API answer that uses the key "error". The refusal and the internal-error
  // objects use "errore".
  return jsonAnswer({{"error", scene_texts::kNotFound}}, 404);
}

}  // namespace

// Sets the home of the reply tools, the silence context and a fresh star memory, whose stars read
// their preferences from that home.
SceneContext SceneContext::forHome(const fs::path& home) {
  SceneContext context;
  context.home = home;
  context.replyTools.home = home;
  context.silence.home = home;
  StarContext stars;
  stars.home = home;
  stars.store = platform::Preferences(home);
  // The memory reads the connected accounts when it computes: none is asked for at start.
  context.stars = std::make_shared<StarMemory>(withAccountCheck(std::move(stars)));
  return context;
}

// A missing name and an empty value both give "", so callers cannot tell them apart.
std::string parameter(const QueryMap& parameters, const std::string& name) {
  auto it = parameters.find(name);
  return it == parameters.end() ? std::string() : it->second;
}

// Without runOnMain the work runs at once, before this returns, and `delay` is ignored.
void onMain(SceneContext& context, std::function<void()> work, double delay) {
  if (context.runOnMain) {
    context.runOnMain(std::move(work), delay);
  } else {
    work();
  }
}

// Content-Length is added after the branch so that it counts the final body, the same way for API,
// file and 404 answers.
WebAnswer answerScheme(const WebRequest& request, SceneContext& context) {
  WebAnswer answer = std::string_view(request.path).starts_with(kApiPrefix)
                         ? apiAnswer(request, context)
                         : staticAnswer(request, context);
  answer.headers.emplace_back("Content-Length", std::to_string(answer.body.size()));
  return answer;
}

}  // namespace zirta
