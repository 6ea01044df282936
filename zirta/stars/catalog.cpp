/*
 * Holds the fixed list of watchable services, each with an id, display name, category, aliases,
 * link and an optional status feed whose kind and address come from its row, and chooses which of
 * them to show as stars. claudeConnections collects lower-cased names of enabled plugins and
 * configured servers from the user's .claude settings files. starServices keeps catalog order and
 * shows a service unless it is hidden: it must be "claude", listed as extra, have an account or
 * project, or have an alias among the connections. feedOverrides and componentFilters then apply
 * stored per-service feed addresses and component choices to that list.
 */
#include "zirta/stars/catalog.h"

#include <algorithm>

#include "zirta/core/unicode.h"
#include "zirta/platform/files.h"
#include "zirta/platform/preferences.h"
#include "zirta/stars/http_json.h"

namespace zirta {

namespace {

// Which status parser a row uses; kNone leaves the service without a status source, though it
// keeps its link.
enum class Feed { kNone, kStatuspage, kIncidentio, kStripe };

// names holds the aliases compared with connection names; cat is the category text.
struct Row {
  const char* id;
  const char* name;
  const char* cat;
  Feed feed;
  std::vector<std::string> names;
  const char* link;
};

// The stripe row reads this document under its link.
constexpr const char* kStripeFeedPath = "/current/full";

std::vector<Service> buildCatalog() {
  using enum Feed;
  // Rows with no aliases ("claude", "npm") can never be shown through a connection. Row order is
  // the order starServices returns.
  const Row rows[] = {
      {"claude", "Claude", "ai", kStatuspage, {}, "https://status.anthropic.com"},
      {"openai", "OpenAI", "ai", kStatuspage, {"openai"}, "https://status.openai.com"},
      {"mistral", "Mistral", "ai", kStatuspage, {"mistral"}, "https://status.mistral.ai"},
      {"perplexity",
       "Perplexity",
       "ai",
       kStatuspage,
       {"perplexity"},
       "https://status.perplexity.com"},
      {"elevenlabs",
       "ElevenLabs",
       "ai",
       kStatuspage,
       {"elevenlabs"},
       "https://status.elevenlabs.io"},
      {"groq", "Groq", "ai", kIncidentio, {"groq"}, "https://groqstatus.com"},
      {"huggingface",
       "Hugging Face",
       "ai",
       kNone,
       {"huggingface", "huggingface-skills"},
       "https://status.huggingface.co"},
      {"replicate", "Replicate", "ai", kNone, {"replicate"}, "https://www.replicatestatus.com"},
      {"cursor", "Cursor", "ai", kStatuspage, {"cursor"}, "https://status.cursor.com"},
      {"github", "GitHub", "codice", kStatuspage, {"github"}, "https://www.githubstatus.com"},
      {"gitlab", "GitLab", "codice", kNone, {"gitlab"}, "https://status.gitlab.com"},
      {"bitbucket",
       "Bitbucket",
       "codice",
       kStatuspage,
       {"bitbucket"},
       "https://bitbucket.status.atlassian.com"},
      {"vercel", "Vercel", "codice", kStatuspage, {"vercel"}, "https://www.vercel-status.com"},
      {"netlify",
       "Netlify",
       "codice",
       kStatuspage,
       {"netlify", "netlify-skills"},
       "https://www.netlifystatus.com"},
      {"cloudflare",
       "Cloudflare",
       "codice",
       kStatuspage,
       {"cloudflare"},
       "https://www.cloudflarestatus.com"},
      {"render", "Render", "codice", kStatuspage, {"render"}, "https://status.render.com"},
      {"fly", "Fly.io", "codice", kStatuspage, {"fly", "flyio"}, "https://status.flyio.net"},
      {"digitalocean",
       "DigitalOcean",
       "codice",
       kStatuspage,
       {"digitalocean"},
       "https://status.digitalocean.com"},
      {"railway", "Railway", "codice", kNone, {"railway"}, "https://status.railway.com"},
      {"heroku", "Heroku", "codice", kNone, {"heroku"}, "https://status.heroku.com"},
      {"npm", "npm", "codice", kStatuspage, {}, "https://status.npmjs.org"},
      {"docker", "Docker", "codice", kStatuspage, {"docker"}, "https://www.dockerstatus.com"},
      {"expo", "Expo", "codice", kStatuspage, {"expo"}, "https://status.expo.dev"},
      {"replit", "Replit", "codice", kStatuspage, {"replit"}, "https://status.replit.com"},
      {"lovable", "Lovable", "codice", kStatuspage, {"lovable"}, "https://status.lovable.dev"},
      {"clerk", "Clerk", "codice", kIncidentio, {"clerk"}, "https://status.clerk.com"},
      {"auth0", "Auth0", "codice", kNone, {"auth0"}, "https://status.auth0.com"},
      {"supabase", "Supabase", "dati", kStatuspage, {"supabase"}, "https://status.supabase.com"},
      {"neon", "Neon", "dati", kNone, {"neon"}, "https://neonstatus.com"},
      {"planetscale",
       "PlanetScale",
       "dati",
       kStatuspage,
       {"planetscale"},
       "https://www.planetscalestatus.com"},
      {"mongodb", "MongoDB", "dati", kStatuspage, {"mongodb"}, "https://status.mongodb.com"},
      {"upstash", "Upstash", "dati", kStatuspage, {"upstash"}, "https://status.upstash.com"},
      {"firebase", "Firebase", "dati", kNone, {"firebase"}, "https://status.firebase.google.com"},
      {"pinecone", "Pinecone", "dati", kStatuspage, {"pinecone"}, "https://status.pinecone.io"},
      {"sanity", "Sanity", "dati", kStatuspage, {"sanity"}, "https://www.sanity-status.com"},
      {"contentful",
       "Contentful",
       "dati",
       kStatuspage,
       {"contentful"},
       "https://www.contentfulstatus.com"},
      {"mapbox", "Mapbox", "dati", kStatuspage, {"mapbox"}, "https://status.mapbox.com"},
      {"posthog", "PostHog", "analisi", kIncidentio, {"posthog"}, "https://status.posthog.com"},
      {"sentry", "Sentry", "analisi", kStatuspage, {"sentry"}, "https://status.sentry.io"},
      {"mixpanel",
       "Mixpanel",
       "analisi",
       kStatuspage,
       {"mixpanel"},
       "https://www.mixpanelstatus.com"},
      {"amplitude", "Amplitude", "analisi", kNone, {"amplitude"}, "https://status.amplitude.com"},
      {"datadog", "Datadog", "analisi", kNone, {"datadog"}, "https://status.datadoghq.com"},
      {"stripe", "Stripe", "vendite", kStripe, {"stripe"}, "https://status.stripe.com"},
      {"shopify", "Shopify", "vendite", kStatuspage, {"shopify"}, "https://www.shopifystatus.com"},
      {"hubspot", "HubSpot", "vendite", kStatuspage, {"hubspot"}, "https://status.hubspot.com"},
      {"paddle", "Paddle", "vendite", kNone, {"paddle"}, "https://paddlestatus.com"},
      {"lemonsqueezy",
       "Lemon Squeezy",
       "vendite",
       kNone,
       {"lemonsqueezy"},
       "https://status.lemonsqueezy.com"},
      {"notion", "Notion", "lavoro", kStatuspage, {"notion"}, "https://www.notion-status.com"},
      {"linear", "Linear", "lavoro", kStatuspage, {"linear"}, "https://linearstatus.com"},
      {"jira",
       "Jira",
       "lavoro",
       kStatuspage,
       {"jira", "atlassian"},
       "https://jira-software.status.atlassian.com"},
      {"confluence",
       "Confluence",
       "lavoro",
       kStatuspage,
       {"confluence"},
       "https://confluence.status.atlassian.com"},
      {"trello",
       "Trello",
       "lavoro",
       kStatuspage,
       {"trello"},
       "https://trello.status.atlassian.com"},
      {"asana", "Asana", "lavoro", kStatuspage, {"asana"}, "https://status.asana.com"},
      {"airtable", "Airtable", "lavoro", kStatuspage, {"airtable"}, "https://status.airtable.com"},
      {"miro", "Miro", "lavoro", kStatuspage, {"miro"}, "https://status.miro.com"},
      {"zapier", "Zapier", "lavoro", kStatuspage, {"zapier"}, "https://status.zapier.com"},
      {"make", "Make", "lavoro", kStatuspage, {"make"}, "https://status.make.com"},
      {"dropbox", "Dropbox", "lavoro", kStatuspage, {"dropbox"}, "https://status.dropbox.com"},
      {"typeform", "Typeform", "lavoro", kStatuspage, {"typeform"}, "https://status.typeform.com"},
      {"grammarly",
       "Grammarly",
       "lavoro",
       kStatuspage,
       {"grammarly"},
       "https://status.grammarly.com"},
      {"figma", "Figma", "design", kStatuspage, {"figma"}, "https://status.figma.com"},
      {"canva", "Canva", "design", kNone, {"canva"}, "https://www.canvastatus.com"},
      {"framer", "Framer", "design", kNone, {"framer"}, "https://status.framer.com"},
      {"webflow", "Webflow", "design", kStatuspage, {"webflow"}, "https://status.webflow.com"},
      {"wix", "Wix", "design", kStatuspage, {"wix"}, "https://status.wix.com"},
      {"squarespace",
       "Squarespace",
       "design",
       kStatuspage,
       {"squarespace"},
       "https://status.squarespace.com"},
      {"discord",
       "Discord",
       "comunicazione",
       kStatuspage,
       {"discord"},
       "https://discordstatus.com"},
      {"zoom", "Zoom", "comunicazione", kStatuspage, {"zoom"}, "https://status.zoom.us"},
      {"slack", "Slack", "comunicazione", kNone, {"slack"}, "https://slack-status.com"},
      {"telegram", "Telegram", "comunicazione", kNone, {"telegram"}, "https://telegram.org"},
      {"twilio",
       "Twilio",
       "comunicazione",
       kStatuspage,
       {"twilio", "twilio-developer-kit"},
       "https://status.twilio.com"},
      {"sendgrid",
       "SendGrid",
       "comunicazione",
       kStatuspage,
       {"sendgrid"},
       "https://status.sendgrid.com"},
      {"resend", "Resend", "comunicazione", kStatuspage, {"resend"}, "https://resend-status.com"},
  };

  std::vector<Service> services;
  for (const Row& row : rows) {
    // The status starts empty and is filled only for rows that have a feed.
    Service service{row.id, row.name, row.cat, std::nullopt, row.names, row.link};
    switch (row.feed) {
      case kNone:
        break;
      case kStatuspage:
        // Status-page and incident feeds use the link itself as the root their paths are appended
        // to.
        service.status = StatusSource{StatusSource::Kind::kStatuspage, row.link};
        break;
      case kIncidentio:
        service.status = StatusSource{StatusSource::Kind::kIncidentio, row.link};
        break;
      case kStripe:
        // The stripe feed address is the link plus kStripeFeedPath.
        service.status =
            StatusSource{StatusSource::Kind::kStripe, std::string(row.link) + kStripeFeedPath};
        break;
    }
    services.push_back(std::move(service));
  }
  return services;
}

// The first non-empty piece of `name` cut at every "@", lower-cased; empty when there is none.
std::string reduced(const std::string& name) {
  // Empty pieces are skipped, so "@@Foo@bar" gives "foo" and "github@market" gives "github", while
  // "" or "@@" gives "".
  std::string piece;
  // The bound lets start reach name.size() after a trailing "@"; that last, empty piece finds no
  // "@" and ends the loop.
  for (size_t start = 0; start <= name.size();) {
    size_t at = name.find('@', start);
    size_t end = at == std::string::npos ? name.size() : at;
    if (end > start) {
      piece = name.substr(start, end - start);
      break;
    }
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return lowerCase(piece);
}

// The file at `path` as a JSON object, or nothing.
std::optional<nlohmann::json> readObject(const std::filesystem::path& path) {
  // A missing file, a failed decode or a non-object value all give nothing, so the caller silently
  // skips that source.
  std::optional<std::string> text = platform::readFile(path);
  if (!text) return std::nullopt;
  std::optional<nlohmann::json> value = decodeJSONBody(*text);
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

const nlohmann::json* objectMember(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  // The pointer points into object and is valid only while object lives; it is null when the key
  // is absent or its value is not an object.
  return it != object.end() && it->is_object() ? &*it : nullptr;
}

bool isHttpAddress(const std::string& text) {
  std::string head = text.substr(0, 8);
  for (char& c : head) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return head.starts_with("http://") || head.starts_with("https://");
}

}  // namespace

const std::vector<Service>& catalog() {
  // Built once on the first call; C++ guarantees that a function-local static is initialized only
  // once, even across threads.
  static const std::vector<Service> services = buildCatalog();
  return services;
}

std::set<std::string> claudeConnections(const std::filesystem::path& home) {
  std::set<std::string> names;
  if (auto settings = readObject(home / ".claude" / "settings.json")) {
    if (const nlohmann::json* plugins = objectMember(*settings, "enabledPlugins")) {
      for (const auto& [key, value] : plugins->items()) {
        // Only plugins whose value is exactly true count. A key such as "name@source" is reduced
        // to "name", and duplicates merge in the set.
        if (value.is_boolean() && value.get<bool>()) names.insert(reduced(key));
      }
    }
  }
  if (auto config = readObject(home / ".claude.json")) {
    // Servers are read from the top level and from each project object. Only the server keys
    // count; their values are never inspected.
    auto addServers = [&](const nlohmann::json& holder) {
      if (const nlohmann::json* servers = objectMember(holder, "mcpServers")) {
        for (const auto& [key, value] : servers->items()) names.insert(reduced(key));
      }
    };
    addServers(*config);
    if (const nlohmann::json* projects = objectMember(*config, "projects")) {
      for (const auto& [key, project] : projects->items()) {
        if (project.is_object()) addServers(project);
      }
    }
  }
  return names;
}

std::vector<Service> starServices(const Settings& settings,
                                  const std::set<std::string>& connections,
                                  const std::set<std::string>& accounts,
                                  const std::set<std::string>& projectServices) {
  auto listed = [](const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
  };
  std::vector<Service> shown;
  for (const Service& service : catalog()) {
    // Hiding is checked first, so it beats every reason to show, "claude" included.
    if (listed(settings.hiddenStars, service.id)) continue;
    bool show = service.id == "claude" || listed(settings.extraStars, service.id) ||
                accounts.contains(service.id) || projectServices.contains(service.id) ||
                std::any_of(service.names.begin(), service.names.end(),
                            [&](const std::string& alias) { return connections.contains(alias); });
    if (show) shown.push_back(service);
  }
  return shown;
}

std::vector<Service> starServices(const Settings& settings,
                                  const std::set<std::string>& connections) {
  // The two-set form, with no accounts and no project services.
  return starServices(settings, connections, {}, {});
}

std::vector<Service> feedOverrides(std::vector<Service> services, const nlohmann::json& sources) {
  if (!sources.is_object()) return services;
  for (Service& service : services) {
    if (!service.status) continue;
    auto it = sources.find(service.id);
    if (it == sources.end() || !it->is_string()) continue;
    std::string address = it->get<std::string>();
    if (!isHttpAddress(address)) continue;
    // The status-page paths are appended to the root.
    if (service.status->kind != StatusSource::Kind::kStripe) {
      while (!address.empty() && address.back() == '/') address.pop_back();
    }
    service.status->address = address;
  }
  return services;
}

std::set<std::string> chosenComponents(const nlohmann::json& names) {
  // A non-array value gives an empty set. Non-string, empty and over-long names are skipped.
  std::set<std::string> chosen;
  if (!names.is_array()) return chosen;
  for (const nlohmann::json& name : names) {
    // The cap counts distinct names, because a duplicate does not grow the set.
    if (chosen.size() >= kMaxFilterComponents) break;
    if (name.is_string() && !name.get_ref<const std::string&>().empty() &&
        name.get_ref<const std::string&>().size() <= kMaxComponentName) {
      chosen.insert(name.get<std::string>());
    }
  }
  return chosen;
}

std::vector<Service> componentFilters(std::vector<Service> services, const nlohmann::json& stored) {
  if (!stored.is_object()) return services;
  for (Service& service : services) {
    auto it = stored.find(service.id);
    // A key that is present replaces the components even when its value is not an array, which
    // yields an empty set; an absent key keeps them.
    if (it != stored.end()) service.components = chosenComponents(*it);
  }
  return services;
}

std::vector<Service> feedOverrides(std::vector<Service> services,
                                   const platform::Preferences& store) {
  // When nothing is stored under kFeedSourcesKey, a null JSON value is passed, which returns the
  // services unchanged.
  std::optional<nlohmann::json> sources = store.get(kFeedSourcesKey);
  return feedOverrides(std::move(services), sources ? *sources : nlohmann::json());
}

}  // namespace zirta
