/*
 * Checks the account answers on the shared private keyring and a temporary home: unknown and known
 * connectors, the stored-token flag, and disconnection removing only the matching project check.
 */
#include "zirta/accounts/account_answers.h"

#include <gtest/gtest.h>

#include "testing/private_keyring.h"
#include "testing/temp_home.h"
#include "zirta/accounts/github_device.h"
#include "zirta/accounts/token_store.h"

namespace zirta {
namespace {

using nlohmann::json;

TEST(AccountAnswers, DetailsOfAConnectorFollowItsTokenUntilDisconnected) {
  // Token calls need the test keyring; without it the test is skipped with the keyring's reason.
  if (!testing::sharedKeyring().started()) GTEST_SKIP() << testing::sharedKeyring().problem();
  testing::TempHome home;
  platform::Preferences store(home.path());
  // An id with no connector in the default table gives only the not-connectable answer.
  EXPECT_EQ(accountDetails("claude"), (json{{"collegabile", false}}));

  json details = accountDetails("netlify");
  EXPECT_EQ(details,
            (json{{"id", "netlify"},
                  {"token", "Personal access token"},
                  {"dove", "https://app.netlify.com/user/applications#personal-access-tokens"},
                  {"consiglio", "Un token personale, scade quando vuoi tu."},
                  {"passi", tokenSteps("netlify")},
                  {"collegato", false},
                  {"unclic", false}}));
  EXPECT_EQ(
      details["passi"][0],
      "Apri https://app.netlify.com, poi User settings, Applications, Personal access tokens.");

  ASSERT_TRUE(saveToken("netlify", "nfp_x"));
  // Two project checks are stored so that disconnecting netlify can be seen to leave vercel's in
  // place.
  ASSERT_TRUE(store.set("progetto-netlify", {{"t", 1}}));
  ASSERT_TRUE(store.set("progetto-vercel", {{"t", 1}}));
  EXPECT_EQ(accountDetails("netlify")["collegato"], true);
  // A build without a client identifier has no sign-in with a code.
  EXPECT_EQ(accountDetails("github")["unclic"], githubOAuthReady());

  EXPECT_EQ(disconnectAccount("netlify", store), (json{{"ok", true}}));
  EXPECT_EQ(accountDetails("netlify")["collegato"], false);
  EXPECT_FALSE(store.get("progetto-netlify"));
  EXPECT_TRUE(store.get("progetto-vercel"));
  // A second disconnect, with nothing left to remove, still answers ok.
  EXPECT_EQ(disconnectAccount("netlify", store), (json{{"ok", true}}));
}

}  // namespace
}  // namespace zirta
