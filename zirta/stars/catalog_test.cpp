/*
 * Checks the star catalog and the choice of stars shown. The ids helper reduces any list of rows
 * to its ids, so each test compares order as well as content. One test fixes the catalog's 73 rows
 * and the rules each row keeps. The others give claudeConnections real files in a TempHome, give
 * starServices settings and sets built by hand, and give feedOverrides both a JSON value and a
 * Preferences store, which must give the same rows.
 */
#include "zirta/stars/catalog.h"

#include <gtest/gtest.h>

#include "testing/temp_home.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/preferences.h"

namespace zirta {
namespace {

using nlohmann::json;
using Kind = StatusSource::Kind;

// Only the ids are compared, so a failure shows which rows were shown or dropped and in what
// order.
std::vector<std::string> ids(const std::vector<Service>& services) {
  std::vector<std::string> out;
  for (const Service& s : services) out.push_back(s.id);
  return out;
}

TEST(Catalog, ListsTheSeventyThreeServicesInOrderWithTheirFeeds) {
  const std::vector<std::string> expected = {
      "claude",      "openai",    "mistral",    "perplexity", "elevenlabs",   "groq",
      "huggingface", "replicate", "cursor",     "github",     "gitlab",       "bitbucket",
      "vercel",      "netlify",   "cloudflare", "render",     "fly",          "digitalocean",
      "railway",     "heroku",    "npm",        "docker",     "expo",         "replit",
      "lovable",     "clerk",     "auth0",      "supabase",   "neon",         "planetscale",
      "mongodb",     "upstash",   "firebase",   "pinecone",   "sanity",       "contentful",
      "mapbox",      "posthog",   "sentry",     "mixpanel",   "amplitude",    "datadog",
      "stripe",      "shopify",   "hubspot",    "paddle",     "lemonsqueezy", "notion",
      "linear",      "jira",      "confluence", "trello",     "asana",        "airtable",
      "miro",        "zapier",    "make",       "dropbox",    "typeform",     "grammarly",
      "figma",       "canva",     "framer",     "webflow",    "wix",          "squarespace",
      "discord",     "zoom",      "slack",      "telegram",   "twilio",       "sendgrid",
      "resend"};
  // The whole vector is compared, so any row added, removed or moved breaks this line, since
  // display order is part of the contract.
  EXPECT_EQ(ids(catalog()), expected);

  // The key is the feed kind, or nullopt for a row with no feed, so one map counts all four cases
  // and the counts below add up to 73: 53 + 3 + 1 + 16.
  std::map<std::optional<Kind>, int> feeds;
  std::vector<std::string> withoutAliases, incidentio;
  for (const Service& s : catalog()) {
    SCOPED_TRACE(s.id);
    ++feeds[s.status ? std::optional(s.status->kind) : std::nullopt];
    if (s.names.empty()) withoutAliases.push_back(s.id);
    if (s.status && s.status->kind == Kind::kIncidentio) incidentio.push_back(s.id);
    // Links always use https and never end in '/', because feed addresses are built by appending
    // to them.
    EXPECT_TRUE(s.link.starts_with("https://"));
    EXPECT_NE(s.link.back(), '/');
    // Aliases must already be lower case, since they are matched against names that
    // claudeConnections lower-cases.
    for (const std::string& alias : s.names) EXPECT_EQ(alias, lowerCase(alias));
    if (s.status) {
      // With no override, a feed's address is its link, except for kStripe, whose address is the
      // feed document at link + "/current/full".
      EXPECT_EQ(s.status->address,
                s.status->kind == Kind::kStripe ? s.link + "/current/full" : s.link);
    }
  }
  EXPECT_EQ(feeds[Kind::kStatuspage], 53);
  EXPECT_EQ(feeds[Kind::kIncidentio], 3);
  EXPECT_EQ(feeds[Kind::kStripe], 1);
  EXPECT_EQ(feeds[std::nullopt], 16);
  // Only these two rows cannot be picked up from a plug-in or MCP server name.
  EXPECT_EQ(withoutAliases, (std::vector<std::string>{"claude", "npm"}));
  EXPECT_EQ(incidentio, (std::vector<std::string>{"groq", "clerk", "posthog"}));
}

TEST(ClaudeConnections, ReadsEnabledPluginsAndEveryMcpServerReduced) {
  struct Case {
    const char* name;
    const char* settings;  // .claude/settings.json; null: no file
    const char* config;    // .claude.json; null: no file
    std::set<std::string> names;
  } cases[] = {
      {"no files", nullptr, nullptr, {}},
      {"plugins",
       R"({"enabledPlugins":{"huggingface-skills@claude-plugins":true,"Stripe":true,
           "vercel@x":false,"netlify":1,"@@Sentry@market":true,"@":true}})",
       nullptr,
       {"huggingface-skills", "stripe", "sentry", ""}},
      {"servers at top and per project",
       nullptr,
       R"({"mcpServers":{"Twilio":{}},"projects":{"/a":{"mcpServers":{"supabase@x":{}}},
           "/b":{"mcpServers":[]},"/c":7}})",
       {"twilio", "supabase"}},
      {"both files",
       R"({"enabledPlugins":{"linear@m":true}})",
       R"({"mcpServers":{"Figma":1}})",
       {"linear", "figma"}},
      {"malformed and mistyped files",
       "{not json",
       R"({"mcpServers":["github"],"projects":[]})",
       {}},
      {"arrays instead of objects",
       R"([{"enabledPlugins":{"github":true}}])",
       R"({"enabledPlugins":{"github":true}})",
       {}},
  };
  // Each case gets a fresh TempHome, so files from one case never leak into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempHome home;
    if (c.settings) home.write(".claude/settings.json", c.settings);
    if (c.config) home.write(".claude.json", c.config);
    EXPECT_EQ(claudeConnections(home.path()), c.names);
  }
}

// Aliases match only the names field and never the id: "npm" has no aliases and stays out.
// "atlassian" and "flyio" map to "jira" and "fly". Output follows catalog order, not input order:
// in the asked-for case "stripe" comes before "github", but "github" is shown first, and the
// duplicate and unknown ids vanish.
TEST(StarServices, ShowsClaudeAskedConnectedUsedAndNamedServicesMinusHidden) {
  struct Case {
    const char* name;
    std::vector<std::string> extra, hidden;
    std::set<std::string> connections, accounts, projects;
    std::vector<std::string> shown;
  } cases[] = {
      {"defaults", {}, {}, {}, {}, {}, {"claude"}},
      {"claude hidden", {}, {"claude"}, {}, {}, {}, {}},
      {"asked for, in catalog order, unknown ids ignored",
       {"stripe", "github", "nonesiste", "github"},
       {},
       {},
       {},
       {},
       {"claude", "github", "stripe"}},
      {"aliases",
       {},
       {},
       {"huggingface-skills", "atlassian", "flyio", "npm"},
       {},
       {},
       {"claude", "huggingface", "fly", "jira"}},
      {"accounts and projects",
       {},
       {},
       {},
       {"netlify"},
       {"supabase", "vercel"},
       {"claude", "vercel", "netlify", "supabase"}},
      {"hiding wins over every reason",
       {"github"},
       {"github", "vercel", "netlify"},
       {"github", "vercel"},
       {"netlify"},
       {"vercel"},
       {"claude"}},
      {"several reasons, listed once",
       {"vercel"},
       {},
       {"vercel"},
       {"vercel"},
       {"vercel"},
       {"claude", "vercel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings;
    settings.extraStars = c.extra;
    settings.hiddenStars = c.hidden;
    EXPECT_EQ(ids(starServices(settings, c.connections, c.accounts, c.projects)), c.shown);
    // The two-argument overload is checked only where it must agree, that is with no accounts and
    // no projects.
    if (c.accounts.empty() && c.projects.empty()) {
      EXPECT_EQ(ids(starServices(settings, c.connections)), c.shown);
    }
  }
}

// Goes end to end: "netlify-skills@market" reaches netlify through an alias. "stripe@market" is
// false, so it is dropped. "@Supabase" reduces to "supabase", which is then hidden. "Twilio" from
// a project's servers gives "twilio".
TEST(StarServices, ReadsAHomesTwoClaudeFiles) {
  testing::TempHome home;
  home.write(".claude/settings.json",
             R"({"enabledPlugins":{"netlify-skills@market":true,"stripe@market":false}})");
  home.write(".claude.json", R"({"projects":{"/p":{"mcpServers":{"Twilio":{},"@Supabase":{}}}}})");
  Settings settings;
  settings.hiddenStars = {"supabase"};
  EXPECT_EQ(ids(starServices(settings, claudeConnections(home.path()))),
            (std::vector<std::string>{"claude", "netlify", "twilio"}));
}

// Shows what is normalised. Claude's statuspage root loses its trailing '/', while the kStripe
// document is kept as given. An upper-case "HTTPS" scheme is accepted. huggingface has no feed, so
// its address is ignored. The file: address and the number 42 leave their rows unchanged.
TEST(FeedOverrides, ReplacesFeedAddressesOnlyOfRowsWithAFeed) {
  json sources = {
      {"claude", "http://127.0.0.1:9/"},       {"stripe", "http://127.0.0.1:9/stripe.json"},
      {"groq", "HTTPS://mirror.example/groq"}, {"huggingface", "http://127.0.0.1:9"},
      {"github", "file:///etc/passwd"},        {"vercel", 42}};
  std::vector<Service> services = feedOverrides(catalog(), sources);
  ASSERT_EQ(services.size(), catalog().size());
  for (size_t i = 0; i < services.size(); ++i) {
    const Service& s = services[i];
    SCOPED_TRACE(s.id);
    EXPECT_EQ(s.link, catalog()[i].link);
    if (s.id == "claude") {
      EXPECT_EQ(s.status, (StatusSource{Kind::kStatuspage, "http://127.0.0.1:9"}));
    } else if (s.id == "stripe") {
      EXPECT_EQ(s.status, (StatusSource{Kind::kStripe, "http://127.0.0.1:9/stripe.json"}));
    } else if (s.id == "groq") {
      EXPECT_EQ(s.status, (StatusSource{Kind::kIncidentio, "HTTPS://mirror.example/groq"}));
    } else {
      EXPECT_EQ(s, catalog()[i]);  // no feed, not http(s), not text: unchanged
    }
  }
  // A top-level array is not an object, so the whole value is ignored.
  EXPECT_EQ(feedOverrides(catalog(), json::array({"claude"})), catalog());

  testing::TempHome home;
  platform::Preferences store(home.path());
  // Stores the same object under kFeedSourcesKey, so the store overload must give exactly the rows
  // computed above.
  ASSERT_TRUE(store.set(kFeedSourcesKey, sources));
  EXPECT_EQ(feedOverrides(catalog(), store), services);
}

}  // namespace
}  // namespace zirta
