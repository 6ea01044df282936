/*
 * Tests the token store against a private keyring started once for the run, skipping each test
 * when it could not start. Items are also written and counted with secret-tool, so the store is
 * checked against a second client of the same keyring. The tests cover replacing, listing,
 * deleting, bytes that are not text, concurrent loads, a missing session bus and a locked keyring;
 * the locked case runs in a child process of this same test binary. Each test deletes what it
 * stored, since the first one expects an empty list.
 */
#include "zirta/accounts/token_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "testing/private_keyring.h"
#include "testing/temp_home.h"

namespace zirta {
namespace {

using testing::sharedKeyring;

// Wrapped in do/while so the macro acts as a single statement after an if.
#define NEED_KEYRING()                                                         \
  do {                                                                         \
    if (!sharedKeyring().started()) GTEST_SKIP() << sharedKeyring().problem(); \
  } while (0)

// How many items secret-tool finds for the account.
int itemsOf(const std::string& account) {
  std::string out;
  // secret-tool prints each found item starting on a line that begins with "[".
  sharedKeyring().secretTool({"search", "--all", "service", "Orlea", "account", account}, "", &out);
  int items = 0;
  // Counts items after a newline and adds the one at the very start. For "[a]\n…\n[b]" that is 1 +
  // 1 = 2, and empty output gives 0.
  for (size_t at = out.find("\n["); at != std::string::npos; at = out.find("\n[", at + 1)) ++items;
  return items + (out.starts_with("[") ? 1 : 0);
}

TEST(TokenStore, SavesReplacesListsAndDeletesOneItemPerAccount) {
  NEED_KEYRING();
  // On an empty keyring, both a load and a delete of a missing id report nothing.
  EXPECT_EQ(connectedAccounts(), std::set<std::string>{});
  EXPECT_FALSE(loadToken("stripe"));
  EXPECT_FALSE(deleteToken("stripe"));

  ASSERT_TRUE(saveToken("stripe", "rk_live_first"));
  ASSERT_TRUE(saveToken("stripe", "rk_live_second"));
  // A non-ASCII token must come back byte for byte.
  ASSERT_TRUE(saveToken("github", "github_pat_àè"));
  EXPECT_EQ(loadToken("stripe"), "rk_live_second");
  EXPECT_EQ(loadToken("github"), "github_pat_àè");
  EXPECT_EQ(connectedAccounts(), (std::set<std::string>{"github", "stripe"}));
  // The second save replaced the first, leaving a single item.
  EXPECT_EQ(itemsOf("stripe"), 1);

  EXPECT_TRUE(deleteToken("stripe"));
  EXPECT_FALSE(loadToken("stripe"));
  EXPECT_FALSE(deleteToken("stripe"));
  EXPECT_EQ(connectedAccounts(), std::set<std::string>{"github"});
  EXPECT_TRUE(deleteToken("github"));
}

TEST(TokenStore, ReadsWhatSecretToolStoredAndRefusesBytesThatAreNotText) {
  NEED_KEYRING();
  const auto& keyring = sharedKeyring();
  // An item stored by the tool under another label is still found, since only service and account
  // are matched.
  ASSERT_EQ(keyring.secretTool({"store", "--label=a mano", "service", "Orlea", "account", "render"},
                               "rnd_fromtheshell"),
            0);
  EXPECT_EQ(loadToken("render"), "rnd_fromtheshell");
  // Our store replaces the item the tool made rather than adding a second one.
  ASSERT_TRUE(saveToken("render", "rnd_ours"));
  EXPECT_EQ(loadToken("render"), "rnd_ours");
  EXPECT_EQ(itemsOf("render"), 1);
  EXPECT_TRUE(deleteToken("render"));
  EXPECT_FALSE(loadToken("render"));

  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"invalid UTF-8", "tok\xff\xfe"}, {"a NUL inside", std::string("to\0k", 4)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(keyring.secretTool({"store", "--label=x", "service", "Orlea", "account", "sentry"},
                                 c.bytes),
              0);
    // The load refuses the bytes, yet the account is still listed as connected.
    EXPECT_FALSE(loadToken("sentry"));
    EXPECT_TRUE(connectedAccounts().contains("sentry"));
  }
  EXPECT_TRUE(deleteToken("sentry"));
}

TEST(TokenStore, NineThreadsLoadingAtOnceGetTheirTokens) {
  NEED_KEYRING();
  const std::vector<std::string> ids = {"vercel", "netlify",    "github", "supabase", "sentry",
                                        "stripe", "cloudflare", "render", "posthog"};
  for (const std::string& id : ids) ASSERT_TRUE(saveToken(id, "token-of-" + id));
  std::vector<std::optional<std::string>> loaded(ids.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < ids.size(); ++i) {
    // Each thread writes only its own slot, and every thread is joined before any slot is read.
    threads.emplace_back([&, i] { loaded[i] = loadToken(ids[i]); });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(loaded[i], "token-of-" + ids[i]);
    EXPECT_TRUE(deleteToken(ids[i]));
  }
}

TEST(TokenStore, WithoutASessionBusNothingIsAskedAndNothingIsFound) {
  // No keyring is started: without a bus no call may reach libsecret (which would launch one).
  std::optional<std::string> bus, runtime;
  // Keep the values so they can be restored, since the environment is shared with the tests that
  // run after this one.
  if (const char* v = std::getenv("DBUS_SESSION_BUS_ADDRESS")) bus = v;
  if (const char* v = std::getenv("XDG_RUNTIME_DIR")) runtime = v;
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_FALSE(saveToken("github", "tok"));
  EXPECT_FALSE(loadToken("github"));
  EXPECT_FALSE(deleteToken("github"));
  EXPECT_EQ(connectedAccounts(), std::set<std::string>{});
  if (bus) setenv("DBUS_SESSION_BUS_ADDRESS", bus->c_str(), 1);
  if (runtime) setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1);
}

// A locked keyring is read in a process of its own (libsecret keeps the first bus a process
// uses, and nothing unlocks the keyring without a prompt): this test runs the next one in a
// child pointed at a second keyring whose collection is locked.
TEST(TokenStore, ALockedKeyringGivesNoTokenAndNeverPrompts) {
  // The same binary runs as parent and child; the marker variable keeps the child from starting
  // another child.
  if (std::getenv("ZIRTA_LOCKED_KEYRING_CHILD") != nullptr) GTEST_SKIP() << "in the child";
  testing::PrivateKeyring locked;
  if (!locked.started()) GTEST_SKIP() << locked.problem();
  ASSERT_EQ(locked.secretTool({"store", "--label=x", "service", "Orlea", "account", "github"},
                              "github_pat_locked"),
            0);
  ASSERT_TRUE(locked.lockDefault());

  // The child gets the locked keyring's environment, plus the marker that makes LockedKeyringChild
  // run instead of skipping.
  std::map<std::string, std::string> env = locked.environment();
  env["ZIRTA_LOCKED_KEYRING_CHILD"] = "1";
  char self[4096];
  // readlink adds no terminator, hence the room left for one and the '\0' written at n.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  testing::TempHome home;
  testing::RunResult run = testing::runProgram(
      self, {"--gtest_filter=TokenStore.LockedKeyringChild"}, home.path(), env, 60);
  // A child that had to be stopped counts as a read that waited for a prompt.
  EXPECT_FALSE(run.stopped) << "a read waited for a prompt";
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

TEST(TokenStore, LockedKeyringChild) {
  if (std::getenv("ZIRTA_LOCKED_KEYRING_CHILD") == nullptr) GTEST_SKIP() << "run by the test above";
  EXPECT_FALSE(loadToken("github"));
  // The locked item is still listed, but its token is not returned.
  EXPECT_EQ(connectedAccounts(), std::set<std::string>{"github"});
}

}  // namespace
}  // namespace zirta
