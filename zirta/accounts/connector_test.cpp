/*
 * Tests the accounts layer above the connector table: summaries of a connector's items, date
 * parsing, the table's completeness, host overrides, the credentials apiGet sends, and connecting
 * an account end to end. The last group runs real checks against a loopback server and stores
 * tokens in a private keyring, and is skipped when that keyring could not start. Each table case
 * runs under SCOPED_TRACE, so a failure names its case.
 */
#include "zirta/accounts/connector.h"

#include <gtest/gtest.h>

#include "testing/loopback_server.h"
#include "testing/private_keyring.h"
#include "testing/temp_home.h"
#include "zirta/accounts/token_store.h"
#include "zirta/core/clock.h"

namespace zirta {
namespace {

using nlohmann::json;
using testing::LoopbackServer;
using testing::Reply;
using testing::Request;

TEST(Summarize, CountsBrokenThenWarnRowsWithTheNounUnchanged) {
  // Builds items carrying only a "luce" field, enough for summarize to count them by light.
  auto rows = [](std::initializer_list<const char*> lights) {
    std::vector<BeaconItem> items;
    for (const char* light : lights) items.push_back(json{{"luce", light}});
    return items;
  };
  // Broken rows outrank warn rows: one broken and two warn give a summary that counts only the
  // broken one. "off" and "quiet" rows count toward the all-good total, and no rows at all give
  // kQuiet. The noun stays "repository" for one or many.
  struct Case {
    std::vector<BeaconItem> items;
    Light light;
    const char* summary;
  } cases[] = {
      {rows({}), Light::kQuiet, "account collegato, nessun repository"},
      {rows({"ok", "warn", "ok"}), Light::kWarn, "1 repository da guardare"},
      {rows({"warn", "broken", "warn"}), Light::kBroken, "1 repository con un problema"},
      {rows({"broken", "broken", "warn"}), Light::kBroken, "2 repository con problemi"},
      {rows({"warn", "warn"}), Light::kWarn, "2 repository da guardare"},
      {rows({"off"}), Light::kOk, "1 repository, tutto bene"},
      {rows({"ok", "off", "quiet"}), Light::kOk, "3 repository, tutto bene"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    // Summarize keeps the items unchanged and sets neither a link nor a metric.
    Beacon beacon = summarize("github", "GitHub", c.items, "repository");
    EXPECT_EQ(beacon.light, c.light);
    EXPECT_EQ(beacon.summary, c.summary);
    EXPECT_EQ(beacon.items, c.items);
    EXPECT_EQ(beacon.link, "");
    EXPECT_FALSE(beacon.metric);
  }
}

TEST(IsoDate, ReadsInternetDateTimesWithOrWithoutFractions) {
  // The +01:00 case names the same instant as the Z cases, half a second later, so offsets are
  // applied. A dot with no digits, a bare date, a number and null all give nothing.
  struct Case {
    json value;
    std::optional<double> moment;
  } cases[] = {
      {"2026-01-31T08:05:00Z", 1769846700},
      {"2026-01-31T08:05:00.250Z", 1769846700.25},
      {"2026-01-31T09:05:00.5+01:00", 1769846700.5},
      {"2026-01-31T08:05:00.Z", std::nullopt},
      {"2026-01-31", std::nullopt},
      {1769846700, std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(isoDate(c.value), c.moment);
  }
}

// A row added to the connectors' table brings everything the accounts use: a name, the pages,
// texts with no place left unfilled, a check, and an API base among the default hosts.
TEST(ConnectorTable, EachRowIsWhole) {
  const ApiHosts hosts = defaultApiHosts();
  for (const ConnectorRow& row : connectorRows()) {
    SCOPED_TRACE(row.id);
    EXPECT_FALSE(row.name.empty());
    for (std::string_view page : {row.api, row.console, row.tokenPage, row.stepsPage}) {
      EXPECT_TRUE(page.starts_with("https://")) << page;
    }
    // Ties the table to defaultApiHosts: a row whose API base differs from the default host for
    // its id fails here.
    EXPECT_EQ(hosts.base(row.id), row.api);
    EXPECT_NE(row.check, nullptr);
    // connectorRow must return the very row being iterated, not a copy.
    EXPECT_EQ(connectorRow(row.id), &row);
    // A '{' left in the hint would be an unfilled place.
    EXPECT_EQ(connector(std::string(row.id))->hint.find('{'), std::string::npos);
  }
  EXPECT_EQ(connectorRow("claude"), nullptr);
}

TEST(Connectors, NineInOrderWithTheirPagesHintsAndSteps) {
  const std::vector<Connector>& table = connectors();
  std::vector<std::string> ids;
  for (const Connector& c : table) {
    ids.push_back(c.id);
    EXPECT_TRUE(c.tokenURL.starts_with("https://")) << c.tokenURL;
    EXPECT_TRUE(c.check) << c.id;
    EXPECT_FALSE(tokenSteps(c.id).empty()) << c.id;
    for (const std::string& step : tokenSteps(c.id)) {
      EXPECT_EQ(step.find('{'), std::string::npos) << step;
    }
  }
  // This is the display order of connectorRows; a new row's id must be added here at its position.
  EXPECT_EQ(ids, (std::vector<std::string>{"vercel", "netlify", "github", "supabase", "sentry",
                                           "stripe", "cloudflare", "render", "posthog"}));
  // Lookup by id is case-sensitive.
  EXPECT_FALSE(connector("Github"));
  EXPECT_TRUE(tokenSteps("claude").empty());
  // The Stripe and PostHog texts are compared in full, so the prefix and the EU address filled
  // into hints and steps are checked word for word.
  std::optional<Connector> stripe = connector("stripe");
  ASSERT_TRUE(stripe);
  EXPECT_EQ(stripe->tokenName, "Chiave limitata in sola lettura");
  EXPECT_EQ(stripe->tokenURL, "https://dashboard.stripe.com/apikeys/create");
  EXPECT_EQ(stripe->hint,
            "Crea una chiave limitata (rk_live_…) con lettura su Charges e Webhook Endpoints. "
            "Non usare la chiave segreta completa.");
  EXPECT_EQ(tokenSteps("stripe").back(),
            "Copia la chiave (inizia con rk_live_) e incollala qui. Non usare la chiave segreta "
            "sk_live_: dà accesso a tutto.");
  EXPECT_EQ(tokenSteps("posthog").front(),
            "Apri https://us.posthog.com (o https://eu.posthog.com se il tuo PostHog è in "
            "Europa), poi Settings, Personal API keys.");
  EXPECT_EQ(connector("posthog")->hint,
            "Una chiave personale con lettura su Query e Project. Se il tuo PostHog è in Europa "
            "usa eu.posthog.com.");
}

TEST(ApiHosts, TakeOnlyLoopbackReplacementsOfKnownNames) {
  ApiHosts hosts = apiHosts(json{{"github", "http://127.0.0.1:8080/"},
                                 {"stripe", "https://evil.example.com"},
                                 {"sentry", "http://127.0.0.1.evil.example.com"},
                                 {"vercel", 5},
                                 {"github-web", "http://[::1]:9"},
                                 {"unknown", "http://127.0.0.1:1"}});
  EXPECT_EQ(hosts.base("github"), "http://127.0.0.1:8080");
  EXPECT_TRUE(hosts.replaced("github"));
  EXPECT_EQ(hosts.base("stripe"), "https://api.stripe.com");
  EXPECT_EQ(hosts.base("sentry"), "https://sentry.io");
  EXPECT_EQ(hosts.base("vercel"), "https://api.vercel.com");
  EXPECT_EQ(hosts.base("github-web"), "http://[::1]:9");
  EXPECT_EQ(hosts.base("posthog-eu"), "https://eu.posthog.com");
  EXPECT_FALSE(hosts.replaced("stripe"));
  // A name with no default gets an empty base even when an address was given for it.
  EXPECT_EQ(hosts.base("unknown"), "");
}

TEST(ApiGet, SendsBearerOrBasicCredentialsAndNeverAHeaderWithALineBreak) {
  // The server answers 404 to everything, so the first call shows that apiGet returns status and
  // body whatever the status.
  LoopbackServer server([](const Request&) { return Reply{404, R"({"error":"no"})"}; });
  HttpCall call = [](const HttpJSONRequest& r) { return httpJSON(r); };
  EXPECT_EQ(apiGet(call, server.root() + "/a", "tok"),
            (HttpJSONAnswer{404, json{{"error", "no"}}}));
  // With no bearer token, the key in the last argument goes out as Basic credentials.
  apiGet(call, server.root() + "/b", std::nullopt, "rk_live_x");
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[0].headers.at("authorization"), "Bearer tok");
  EXPECT_EQ(server.requests()[1].headers.at("authorization"), "Basic cmtfbGl2ZV94Og==");

  // Tokens with CR, LF or an embedded NUL make apiGet return an empty answer without sending, so
  // the request count stays at 2.
  const std::string tokens[] = {"tok\r\nX-Evil: 1", "tok\nen", std::string("to\0k", 4)};
  for (const std::string& token : tokens) {
    SCOPED_TRACE(token);
    EXPECT_EQ(apiGet(call, server.root() + "/c", token), HttpJSONAnswer{});
  }
  EXPECT_EQ(server.requests().size(), 2u);
}

// Connecting runs the connector's real check against a stand-in vendor and stores into the
// process's private keyring.
class ConnectAccount : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp skips the test body; TearDown still runs.
    if (!testing::sharedKeyring().started()) GTEST_SKIP() << testing::sharedKeyring().problem();
    store_.emplace(home_.path());
    // The addresses are stored before makeConnectors runs, so the table's checks reach the
    // loopback server.
    ASSERT_TRUE(store_->set(kServiceAddressesKey,
                            {{"stripe", server_.root()}, {"github", server_.root()}}));
    // A stored project check for stripe, which must survive every refusal and disappear only after
    // a successful connect.
    ASSERT_TRUE(store_->set("progetto-stripe", {{"t", 1}}));
    table_ = makeConnectors(*store_);
  }
  // Removes the stripe token from the shared keyring so that later tests start without it.
  void TearDown() override { deleteToken("stripe"); }

  // Accepts only one Basic credential, the one the successful case below sends; any other
  // credential, or none, gets 401.
  LoopbackServer server_{[](const Request& r) {
    if (r.headers.count("authorization") == 0 ||
        r.headers.at("authorization") != "Basic cmtfbGl2ZV9nb29kOg==") {
      return Reply{401, R"({"error":{"message":"Invalid API Key"}})"};
    }
    return Reply{200, R"({"object":"list","data":[]})"};
  }};
  testing::TempHome home_;
  std::optional<platform::Preferences> store_;
  std::vector<Connector> table_;
};

TEST_F(ConnectAccount, StoresATrimmedTokenOnlyAfterTheVendorAcceptedIt) {
  struct Case {
    const char* id;
    std::string token;
    const char* message;
  } refused[] = {
      {"claude", "rk_live_good", "Questo servizio non si può ancora collegare"},
      {"stripe", " \n\t", "Il token è vuoto"},
      {"stripe", "rk_live_bad",
       "Il servizio non accetta questo token: controlla di averlo copiato tutto e i permessi"},
      {"github", "github_pat_a\r\nX-Evil: 1",
       "Il servizio non accetta questo token: controlla di averlo copiato tutto e i permessi"},
  };
  // An earlier token that every refusal must leave in place.
  ASSERT_TRUE(saveToken("stripe", "rk_live_earlier"));
  for (const Case& c : refused) {
    SCOPED_TRACE(c.token);
    auto [beacon, message] = connectAccount(c.id, c.token, table_, *store_);
    EXPECT_FALSE(beacon);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(loadToken("stripe"), "rk_live_earlier");
    EXPECT_TRUE(store_->get("progetto-stripe"));
  }
  // Only the refused Stripe key reached the vendor: the token with a line break was never sent.
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].headers.at("authorization"), "Basic cmtfbGl2ZV9iYWQ6");

  // The leading spaces and the trailing newline are trimmed before the check and before storing.
  auto [beacon, message] = connectAccount("stripe", "  rk_live_good\n", table_, *store_);
  ASSERT_TRUE(beacon);
  EXPECT_FALSE(message);
  EXPECT_EQ(beacon->id, "stripe");
  EXPECT_EQ(loadToken("stripe"), "rk_live_good");
  // Success clears the stored project check for the account.
  EXPECT_FALSE(store_->get("progetto-stripe"));
  EXPECT_EQ(connectedAccounts(), std::set<std::string>{"stripe"});
}

// A vendor's host that redirects the check to another port (where the token is rightly not
// sent) proves nothing, whatever answers there: no token is stored, and the user is told the
// token was not accepted.
TEST_F(ConnectAccount, ARedirectedCheckStoresNoToken) {
  // Answers 200 with an empty list on each check's path, so only the redirect can explain the
  // refusal.
  LoopbackServer away([](const Request& r) {
    if (r.target.starts_with("/v1/charges")) return Reply{200, R"({"object":"list","data":[]})"};
    if (r.target.starts_with("/api/projects")) return Reply{200, R"({"results":[]})"};
    return Reply{200, "[]"};
  });
  // Every request to the vendor is redirected to the same path on the other server.
  LoopbackServer vendor([&away](const Request& r) {
    return Reply{302, "{}", 0, {{"Location", away.root() + r.target}}};
  });
  // posthog-eu is pointed at the vendor too, so neither PostHog region escapes the redirect.
  ASSERT_TRUE(store_->set(kServiceAddressesKey, {{"stripe", vendor.root()},
                                                 {"github", vendor.root()},
                                                 {"posthog", vendor.root()},
                                                 {"posthog-eu", vendor.root()}}));
  const std::vector<Connector> table = makeConnectors(*store_);
  for (const char* id : {"stripe", "github", "posthog"}) {
    SCOPED_TRACE(id);
    auto [beacon, message] = connectAccount(id, "rk_live_good", table, *store_);
    EXPECT_FALSE(beacon);
    EXPECT_EQ(
        message,
        "Il servizio non accetta questo token: controlla di averlo copiato tutto e i permessi");
    EXPECT_FALSE(loadToken(id));
  }
  EXPECT_FALSE(away.requests().empty());
  // The other server was reached but never received an authorization header.
  for (const Request& r : away.requests()) EXPECT_EQ(r.headers.count("authorization"), 0u);
}

}  // namespace
}  // namespace zirta
