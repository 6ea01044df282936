// How a project's services are guessed. Each immediate entry of the Documents folder is a
// candidate project. Three kinds of evidence are gathered, each touching a handful of small files:
//
//  - hosting files at the project's root ("vercel.json", "Dockerfile", ...), by existence only;
//  - the Git configuration, whose remote addresses name the code host;
//  - a text made of the lower-cased dependency names of the root's package.json and of each
//    immediate subfolder's (a monorepo's "apps", "packages"), and of the variable names of four
//    .env files. The marker table is matched against that text by substring, so
//    "@supabase/supabase-js" and STRIPE_SECRET_KEY both count.
//
// The scan never descends further: node_modules, hidden folders and ".nosync" folders are not
// even listed, and nothing on a cloud file system is opened, since reading it would download it.
// Every file is opened without blocking and read only when it is a regular file, so a .env that a
// secret manager serves as a named pipe, or a link to a device, cannot stall the scan.
//
// Values of .env files are secrets: they are read into one fixed buffer, only the text before
// "=" is ever copied out, and the buffer is zeroed after each line and at the end.
#include "zirta/projects/constellations.h"

#include <algorithm>
#include <cstring>

#include "zirta/core/clock.h"
#include "zirta/core/json_text.h"
#include "zirta/core/stored_lists.h"
#include "zirta/core/text_forms.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/dataless.h"
#include "zirta/platform/documents.h"
#include "zirta/platform/files.h"
#include "zirta/platform/home.h"
#include "zirta/platform/preferences.h"

namespace zirta {

using nlohmann::json;

const std::array<Marker, 23> markers = {{
    {"supabase", {"@supabase/", "supabase"}},
    {"sentry", {"@sentry/", "sentry"}},
    {"posthog", {"posthog"}},
    {"stripe", {"stripe", "@stripe/"}},
    {"openai", {"openai"}},
    {"claude", {"@anthropic-ai/", "anthropic"}},
    {"firebase", {"firebase"}},
    {"clerk", {"@clerk/"}},
    {"mapbox", {"mapbox"}},
    {"resend", {"resend"}},
    {"twilio", {"twilio"}},
    {"upstash", {"@upstash/"}},
    {"pinecone", {"@pinecone-database/", "pinecone"}},
    {"mongodb", {"mongodb", "mongoose"}},
    {"planetscale", {"@planetscale/"}},
    {"neon", {"@neondatabase/"}},
    {"sanity", {"@sanity/", "sanity"}},
    {"contentful", {"contentful"}},
    {"mixpanel", {"mixpanel"}},
    {"elevenlabs", {"elevenlabs"}},
    {"replicate", {"replicate"}},
    {"mistral", {"@mistralai/", "mistral"}},
    {"groq", {"groq"}},
}};

const std::array<std::string_view, 4> kEnvironmentFiles = {".env", ".env.local", ".env.example",
                                                           ".env.production"};

namespace {

// Hosting files and folders at a project's root, by existence.
struct FileRule {
  std::string_view file;
  std::string_view id;
};
constexpr FileRule kFileRules[] = {
    {"netlify.toml", "netlify"}, {".netlify", "netlify"},         {"vercel.json", "vercel"},
    {".vercel", "vercel"},       {"wrangler.toml", "cloudflare"}, {"wrangler.jsonc", "cloudflare"},
    {"fly.toml", "fly"},         {"render.yaml", "render"},       {"firebase.json", "firebase"},
    {"supabase", "supabase"},    {"Dockerfile", "docker"},        {"docker-compose.yml", "docker"},
};

struct GitHost {
  std::string_view host;
  std::string_view id;
};
constexpr GitHost kGitHosts[] = {
    {"github.com", "github"},
    {"gitlab.com", "gitlab"},
    {"bitbucket.org", "bitbucket"},
};

// Holds the head of one .env line at a time; a name longer than this gives nothing.
constexpr size_t kEnvLineBuffer = 4096;

constexpr std::string_view kCacheFile = "costellazioni.json";
// Our own cache is small; a larger file is not one of ours.
constexpr size_t kCacheLimit = 16 * 1024 * 1024;

bool entryExists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

bool isFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The names of a folder's entries in listing order; empty when it cannot be listed.
std::vector<std::string> entryNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  return names;
}

std::string_view trimSpacesAndTabs(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Reads lines through `read` (which fills a buffer like read(2)) into one fixed buffer. Only the
// head of a line before its first "=" is kept between reads; once "=" is seen the name is taken
// and the rest of the line is skipped as it streams past. Each finished line is zeroed, and so is
// whatever a read brought beyond the kept head.
template <typename Read>
std::vector<std::string> readEnvNames(Read read) {
  std::vector<std::string> names;
  char buffer[kEnvLineBuffer];
  size_t held = 0;        // bytes of the current line's head, at the buffer's start
  bool skipping = false;  // the current line gave its name, or its head overflowed the buffer
  for (;;) {
    ssize_t n = read(buffer + held, sizeof buffer - held);
    if (n <= 0) break;
    size_t end = held + static_cast<size_t>(n);
    size_t lineStart = 0;
    for (size_t i = held; i < end; ++i) {
      char c = buffer[i];
      if (c == '\n') {
        explicit_bzero(buffer + lineStart, i + 1 - lineStart);
        lineStart = i + 1;
        skipping = false;
      } else if (!skipping && c == '=') {
        names.push_back(lowerCase(trimSpacesAndTabs({buffer + lineStart, i - lineStart})));
        skipping = true;
      }
    }
    size_t rest = end - lineStart;
    if (skipping || rest == sizeof buffer) {
      skipping = true;
      held = 0;
    } else {
      std::memmove(buffer, buffer + lineStart, rest);
      held = rest;
    }
    explicit_bzero(buffer + held, sizeof buffer - held);
  }
  explicit_bzero(buffer, sizeof buffer);
  return names;
}

json constellationObject(const Constellation& c) {
  return {{"nome", c.name}, {"percorso", c.path}, {"servizi", c.services}};
}

std::set<std::string> hiddenNames(const std::filesystem::path& home) {
  return storedSet(platform::Preferences(home), kHiddenConstellationsKey);
}

}  // namespace

std::optional<nlohmann::json> constellationsFromCache(std::string_view text, double now) {
  auto cache = parseJSON(text);
  if (!cache || !cache->is_object()) return std::nullopt;
  auto t = cache->find("t");
  auto c = cache->find("c");
  if (t == cache->end() || !t->is_number() || c == cache->end() || !c->is_array()) {
    return std::nullopt;
  }
  // A moment after now (a clock that was once ahead) is stale, not fresh for ever.
  double age = now - t->get<double>();
  if (!(age >= 0 && age < kConstellationsCacheSeconds)) return std::nullopt;
  for (const json& entry : *c) {
    if (!entry.is_object()) return std::nullopt;
  }
  return std::move(*c);
}

std::optional<std::string> readSmall(const std::filesystem::path& path) {
  // Checked before opening: opening a cloud file may already start its download.
  if (platform::isDataless(path)) return std::nullopt;
  auto text = platform::readFile(path, kSmallFileLimit - 1);
  if (!text || !isValidUTF8(*text)) return std::nullopt;
  return text;
}

std::vector<std::string> envNames(const std::filesystem::path& path) {
  if (platform::isDataless(path)) return {};
  platform::RegularFile file(path);
  if (!file.isOpen()) return {};
  return readEnvNames([&](char* to, size_t count) { return file.read(to, count); });
}

std::vector<std::string> envNamesOfText(std::string_view text) {
  return readEnvNames([&](char* to, size_t count) {
    size_t n = std::min(count, text.size());
    std::memcpy(to, text.data(), n);
    text.remove_prefix(n);
    return static_cast<ssize_t>(n);
  });
}

std::vector<std::string> dependencyNames(std::string_view packageJSON) {
  std::vector<std::string> names;
  auto parsed = parseJSON(packageJSON);
  if (!parsed || !parsed->is_object()) return names;
  for (const char* member : {"dependencies", "devDependencies"}) {
    auto it = parsed->find(member);
    if (it == parsed->end() || !it->is_object()) continue;
    for (const auto& item : it->items()) names.push_back(item.key());
  }
  return names;
}

std::vector<std::string> gitHosts(std::string_view gitConfig) {
  std::vector<std::string> ids;
  for (const GitHost& host : kGitHosts) {
    if (gitConfig.find(host.host) != std::string_view::npos) ids.emplace_back(host.id);
  }
  return ids;
}

std::vector<std::string> scanProject(const std::filesystem::path& path) {
  std::set<std::string> found;
  for (const FileRule& rule : kFileRules) {
    if (entryExists(path / rule.file)) found.emplace(rule.id);
  }
  if (auto config = readSmall(path / ".git" / "config")) {
    for (std::string& id : gitHosts(*config)) found.insert(std::move(id));
  }

  std::vector<std::filesystem::path> packages{path / "package.json"};
  for (const std::string& entry : entryNames(path)) {
    if (startsWith(entry, ".") || entry.find("node_modules") != std::string::npos ||
        endsWith(entry, ".nosync")) {
      continue;
    }
    packages.push_back(path / entry / "package.json");
  }

  std::vector<std::string> texts;
  for (const auto& package : packages) {
    auto text = readSmall(package);
    if (!text) continue;
    std::vector<std::string> lowered;
    for (const std::string& name : dependencyNames(*text)) {
      if (name == "netlify-cli" || startsWith(name, "@netlify/")) found.insert("netlify");
      if (name == "vercel" || startsWith(name, "@vercel/")) found.insert("vercel");
      lowered.push_back(lowerCase(name));
    }
    texts.push_back(join(lowered, " "));
  }
  for (std::string_view file : kEnvironmentFiles) texts.push_back(join(envNames(path / file), " "));

  const std::string text = join(texts, " ");
  for (const Marker& marker : markers) {
    for (std::string_view m : marker.texts) {
      if (text.find(m) != std::string::npos) {
        found.emplace(marker.id);
        break;
      }
    }
  }
  return {found.begin(), found.end()};
}

std::vector<Constellation> constellations(const std::filesystem::path& home) {
  const std::filesystem::path documents = platform::documentsFolder(home);
  std::vector<std::string> names = entryNames(documents);
  std::sort(names.begin(), names.end());
  std::vector<Constellation> found;
  for (const std::string& name : names) {
    if (startsWith(name, ".")) continue;
    const std::filesystem::path folder = documents.string() + "/" + name;
    if (!isFolder(folder) || platform::isDataless(folder)) continue;
    // A .git that is a file marks a linked work tree, whose main tree is scanned already.
    if (entryExists(folder / ".git") && !isFolder(folder / ".git")) continue;
    std::vector<std::string> services = scanProject(folder);
    if (services.size() >= 2) found.push_back({name, folder.string(), std::move(services)});
  }
  return found;
}

std::vector<Constellation> constellations() { return constellations(platform::home()); }

nlohmann::json constellationsJSON(const std::filesystem::path& home, bool force, double now) {
  std::optional<json> list;
  if (!force) {
    if (auto text = platform::readFile(platform::cacheFolder(home) / kCacheFile, kCacheLimit - 1)) {
      list = constellationsFromCache(*text, now);
    }
  }
  if (!list) {
    list = json::array();
    for (const Constellation& c : constellations(home)) list->push_back(constellationObject(c));
    platform::writeFileAtomically(platform::cacheFolder(home) / kCacheFile,
                                  compactJSON({{"t", now}, {"c", *list}}));
  }
  const std::set<std::string> hidden = hiddenNames(home);
  for (json& entry : *list) {
    auto name = entry.find("nome");
    std::string text = name != entry.end() && name->is_string() ? name->get<std::string>() : "";
    entry["nascosta"] = hidden.count(text) > 0;
  }
  return *list;
}

nlohmann::json constellationsJSON(bool force) {
  return constellationsJSON(platform::home(), force, nowSeconds());
}

std::set<std::string> projectServices(const std::filesystem::path& home, double now) {
  std::set<std::string> services;
  for (const json& entry : constellationsJSON(home, false, now)) {
    if (entry.value("nascosta", false)) continue;
    auto list = entry.find("servizi");
    if (list == entry.end() || !list->is_array()) continue;
    for (const json& id : *list) {
      if (id.is_string()) services.insert(id.get<std::string>());
    }
  }
  return services;
}

}  // namespace zirta
