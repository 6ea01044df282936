/*
 * Tests account stars end to end, by running the executable with --stelle against a loopback
 * server, and directly, with a one-connector table whose check counts its calls. Both need the
 * shared private keyring and skip without it.
 */
#include "zirta/accounts/account_stars.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/account_stand_ins.h"
#include "testing/loopback_server.h"
#include "testing/private_keyring.h"
#include "testing/temp_home.h"
#include "zirta/accounts/token_store.h"
#include "zirta/core/clock.h"
#include "zirta/platform/files.h"
#include "zirta/stars/catalog.h"

namespace zirta {
namespace {

using nlohmann::json;

// Every file under `folder` holding `needle`.
std::vector<std::string> filesHolding(const std::filesystem::path& folder,
                                      const std::string& needle) {
  std::vector<std::string> found;
  // Walks files at any depth; those readFile cannot read are passed over.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::optional<std::string> content = platform::readFile(entry.path());
    if (content && content->find(needle) != std::string::npos) found.push_back(entry.path());
  }
  return found;
}

// The executable on a home whose keyring holds GitHub and Stripe tokens: both accounts become
// stars with their rows, read from loopback stand-ins, and no token is printed or written.
TEST(AccountStars, StelleShowsTheConnectedAccountsWithoutEverShowingAToken) {
  const testing::PrivateKeyring& keyring = testing::sharedKeyring();
  if (!keyring.started()) GTEST_SKIP() << keyring.problem();
  std::optional<testing::AccountAnswers> answers = testing::accountAnswers(nowSeconds());
  if (!answers) GTEST_SKIP() << "the shared API fixtures are not at " << testing::fixturesDir();
  (*answers)["/claude/api/v2/summary.json"] = {{"status", {{"indicator", "none"}}}};
  (*answers)["/github/api/v2/summary.json"] = {{"status", {{"indicator", "none"}}}};
  (*answers)["/stripe.json"] = {{"UptimeStatus", "up"}};
  testing::LoopbackServer server(testing::serveAnswers(*answers), testing::Serving::kConcurrently);

  const std::string githubToken = "github_pat_11ABCDEF_secret";
  const std::string stripeToken = "rk_live_51Secret";
  // Tokens go into the shared keyring, not the temporary home, which is why they are deleted by
  // hand at the end.
  ASSERT_TRUE(saveToken("github", githubToken));
  ASSERT_TRUE(saveToken("stripe", stripeToken));

  testing::TempHome home;
  platform::Preferences store(home.path());
  // Points the status feeds of claude, github and stripe and the GitHub and Stripe APIs at the
  // loopback server.
  ASSERT_TRUE(store.update(
      {{kFeedSourcesKey,
        {{"claude", server.root() + "/claude"},
         {"github", server.root() + "/github"},
         {"stripe", server.root() + "/stripe.json"}}},
       {kServiceAddressesKey, {{"github", server.root()}, {"stripe", server.root()}}}}));

  // The program gets the temporary home and the keyring's environment, so it reads the tokens
  // saved above.
  testing::RunResult run =
      testing::runProgram(testing::zirtaExe(), {"--stelle"}, home.path(), keyring.environment());
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("GitHub: broken — 1 repository con un problema\n"
                         "   TestPyGithub · CI failure · CI · 0 h\n"
                         "   django · nessuna CI · 2 h\n"
                         "   PyGithub · CI in corso · CI · 0 h\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Stripe: warn — 1 controlli da guardare\n"
                         "   Pagamenti nelle ultime 24 h · 2 rifiutati su 10 · \n"),
            std::string::npos)
      << run.out;

  // Base64 is how Stripe's key travels; neither form may be kept anywhere.
  for (const std::string& secret :
       {githubToken, stripeToken, std::string("cmtfbGl2ZV81MVNlY3JldDo")}) {
    // Each secret is looked for in the output and in every file under the home; the trace names
    // which one failed.
    SCOPED_TRACE(secret);
    EXPECT_EQ(run.out.find(secret), std::string::npos);
    EXPECT_EQ(filesHolding(home.path(), secret), std::vector<std::string>{});
  }
  EXPECT_TRUE(deleteToken("github"));
  EXPECT_TRUE(deleteToken("stripe"));
}

TEST(AccountStars, AStarNeedsAConnectorAndAReadableToken) {
  if (!testing::sharedKeyring().started()) GTEST_SKIP() << testing::sharedKeyring().problem();
  int checks = 0;
  // A connector whose check asserts it receives the stored token and answers an ok star.
  std::vector<Connector> table = {
      {"render", "", "", "", [&](const std::string& token) {
         ++checks;
         EXPECT_EQ(token, "rnd_x");
         return std::optional<Beacon>(Beacon{"render", "Render", Light::kOk, "", {}, ""});
       }}};
  // Before any token is saved render has no star, and its check is not run.
  EXPECT_FALSE(accountStar("render", table));
  ASSERT_TRUE(saveToken("render", "rnd_x"));
  ASSERT_TRUE(saveToken("claude", "x"));
  EXPECT_TRUE(accountStar("render", table));
  // claude has a token but no connector in this table, so no star; the check ran only once.
  EXPECT_FALSE(accountStar("claude", table));
  EXPECT_EQ(checks, 1);

  StarContext context = withAccounts();
  // withAccounts reads the connected ids from the keyring, so both saved tokens appear, connector
  // or not.
  EXPECT_EQ(context.accounts, (std::set<std::string>{"claude", "render"}));
  ASSERT_TRUE(context.accountCheck);
  // This check is built from the store's connectors, not the test's table, and gives claude no
  // star.
  EXPECT_FALSE(context.accountCheck("claude"));
  EXPECT_TRUE(deleteToken("render"));
  EXPECT_TRUE(deleteToken("claude"));
}

}  // namespace
}  // namespace zirta
