#include "zirta/platform/preferences.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "testing/temp_home.h"
#include "zirta/platform/files.h"

namespace zirta::platform {
namespace {

using nlohmann::json;

TEST(Preferences, MissingFileReadsAsEmptyAndSetCreatesIt) {
  testing::TempHome home;
  Preferences store(home.path());
  EXPECT_TRUE(store.all().empty());
  EXPECT_FALSE(store.get("evening"));
  ASSERT_TRUE(store.set("evening", 1200));
  EXPECT_EQ(store.get("evening"), json(1200));
  EXPECT_TRUE(std::filesystem::exists(home.path() / "Library/Preferences/local.orlea.zirta.json"));
}

TEST(Preferences, RemovingAKeyKeepsTheOthers) {
  testing::TempHome home;
  Preferences store(home.path());
  store.update({{"a", 1}, {"b", "due"}, {"c", json::array({"x"})}});
  store.remove("b");
  EXPECT_EQ(store.all(), (json{{"a", 1}, {"c", json::array({"x"})}}));
}

TEST(Preferences, MalformedFileReadsAsEmptyAndIsKeptAsideBeforeTheFirstWrite) {
  testing::TempHome home;
  home.write("Library/Preferences/local.orlea.zirta.json", "{\"evening\": 12");
  Preferences store(home.path());
  EXPECT_TRUE(store.all().empty());
  ASSERT_TRUE(store.set("morning", 480));
  EXPECT_EQ(store.all(), (json{{"morning", 480}}));
  auto kept = readFile(home.path() / "Library/Preferences/local.orlea.zirta.json.corrupt");
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, "{\"evening\": 12");
}

// Two processes start together, each writing its own key 500 times; a lost update would leave
// a key short of 500 or drop the key that was there before.
TEST(Preferences, ConcurrentWritersOfDifferentKeysLoseNothing) {
  testing::TempHome home;
  Preferences store(home.path());
  store.update({{"untouched", "sì"}, {"vip", json::array({"Anna", "Luca"})}});
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t children[2];
  const char* keys[2] = {"primo", "secondo"};
  for (int i = 0; i < 2; ++i) {
    children[i] = fork();
    ASSERT_GE(children[i], 0);
    if (children[i] == 0) {
      close(go[1]);
      char c;
      (void)!read(go[0], &c, 1);  // wait for the start signal
      Preferences child(home.path());
      bool ok = true;
      for (int v = 1; v <= 500; ++v) ok = child.set(keys[i], v) && ok;
      _exit(ok ? 0 : 1);
    }
  }
  close(go[0]);
  close(go[1]);  // both children wake up at once
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  json all = store.all();
  EXPECT_EQ(all["primo"], 500);
  EXPECT_EQ(all["secondo"], 500);
  EXPECT_EQ(all["untouched"], "sì");
  EXPECT_EQ(all["vip"], json::array({"Anna", "Luca"}));
}

}  // namespace
}  // namespace zirta::platform
