#include "zirta/platform/preferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>

#include "testing/temp_home.h"
#include "zirta/platform/file_lock.h"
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
  EXPECT_TRUE(std::filesystem::exists(home.path() / ".config/orlea-zirta/preferences.json"));
}

TEST(Preferences, RemovingAKeyKeepsTheOthers) {
  testing::TempHome home;
  Preferences store(home.path());
  EXPECT_TRUE(store.update({{"a", 1}, {"b", "due"}, {"c", json::array({"x"})}}));
  EXPECT_TRUE(store.remove("b"));
  EXPECT_EQ(store.all(), (json{{"a", 1}, {"c", json::array({"x"})}}));
}

constexpr const char* kStoreFile = ".config/orlea-zirta/preferences.json";

// The names of the files beside the store whose name begins with `prefix`, sorted.
std::vector<std::string> filesStartingWith(const testing::TempHome& home,
                                           const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(home.path() / ".config/orlea-zirta")) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Each malformed file reads as empty and is kept before the first write over it, the first as
// .corrupt and every later one under a name of its own: over 4 MB, nested deeper than 512
// levels (copying such a value for the write would overflow the stack), not JSON, not an object.
TEST(Preferences, EachMalformedFileIsKeptAsideBeforeTheFirstWrite) {
  testing::TempHome home;
  const std::string deep =
      "{\"altro\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
  const std::string bulky = "{\"x\": \"" + std::string(5 << 20, 'x') + "\"}";
  const std::string shallow = "{\"a\": " + std::string(500, '[') + std::string(500, ']') + "}";
  const std::string malformed[] = {"{\"evening\": 12", deep, bulky, "[1, 2]"};
  Preferences store(home.path());
  for (size_t i = 0; i < std::size(malformed); ++i) {
    SCOPED_TRACE(i);
    home.write(kStoreFile, malformed[i]);
    EXPECT_TRUE(store.all().empty());
    ASSERT_TRUE(store.set("morning", 480));
    EXPECT_EQ(store.all(), (json{{"morning", 480}}));
    std::vector<std::string> kept = filesStartingWith(home, "preferences.json.corrupt");
    ASSERT_EQ(kept.size(), i + 1);
    EXPECT_EQ(kept[0], "preferences.json.corrupt");
    // Later copies carry the local time; a second one within the same second gets a counter.
    const std::regex stamped("preferences\\.json\\.corrupt-\\d{8}-\\d{6}(-\\d)?");
    for (size_t k = 1; k < kept.size(); ++k)
      EXPECT_TRUE(std::regex_match(kept[k], stamped)) << kept[k];
  }
  std::vector<std::string> kept;
  for (const std::string& name : filesStartingWith(home, "preferences.json.corrupt")) {
    kept.push_back(*readFile(home.path() / ".config/orlea-zirta" / name, 16 << 20));
  }
  std::sort(kept.begin(), kept.end());
  std::vector<std::string> expected(std::begin(malformed), std::end(malformed));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(kept, expected);

  // Nesting up to the limit is an ordinary value.
  home.write(kStoreFile, shallow);
  EXPECT_EQ(store.all().size(), 1u);
  ASSERT_TRUE(store.set("morning", 480));
  EXPECT_EQ(store.all().size(), 2u);
}

// No write of ours makes a file its reader would refuse: a value that would take the store past
// kPreferenceFileLimit fails as too large, and the file keeps every byte it had, settings
// included, with nothing kept aside. A value that just fits is written and read back.
TEST(Preferences, AWriteTooLargeToReadBackLeavesTheFileAsItWas) {
  testing::TempHome home;
  Preferences store(home.path());
  ASSERT_TRUE(store.update({{"evening", 1200}, {"signature", "Anna"}}));
  const std::string before = *readFile(home.path() / kStoreFile);
  const std::string huge(kPreferenceFileLimit, 'x');
  EXPECT_EQ(store.change([&](json& object) { object["lasciati"] = json::array({huge}); }),
            WriteResult::kTooLarge);
  EXPECT_FALSE(store.set("lasciati", json::array({huge})));
  EXPECT_EQ(readFile(home.path() / kStoreFile), before);
  EXPECT_TRUE(filesStartingWith(home, "preferences.json.").empty());

  const size_t room = kPreferenceFileLimit - before.size() - std::string(R"(,"x":"")").size();
  ASSERT_TRUE(store.set("x", std::string(room, 'x')));
  EXPECT_EQ(readFile(home.path() / kStoreFile, kPreferenceFileLimit + 1)->size(),
            kPreferenceFileLimit);
  EXPECT_EQ(store.get("evening"), json(1200));
}

// A store that exists but cannot be read (permissions, a special file) still holds the user's
// settings: it reads as empty, is never written over, and every write says it failed.
TEST(Preferences, AStoreThatCannotBeReadIsNeverWrittenOver) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
  } cases[] = {
      {"a FIFO", [](const auto& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
      {"a link to a device",
       [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); }},
      {"a folder", [](const auto& path) { std::filesystem::create_directory(path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempHome home;
    const std::filesystem::path path = home.path() / kStoreFile;
    std::filesystem::create_directories(path.parent_path());
    c.make(path);
    const auto type = std::filesystem::symlink_status(path).type();
    Preferences store(home.path());
    EXPECT_TRUE(store.all().empty());
    EXPECT_FALSE(store.set("morning", 480));
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), type);
    EXPECT_TRUE(filesStartingWith(home, "preferences.json.").empty());
  }
}

// A writer that holds the lock and hangs makes the others' writes fail after ten seconds,
// not wait for ever.
TEST(Preferences, AWriteGivesUpWhenTheLockIsNotFreedInTime) {
  testing::TempHome home;
  Preferences store(home.path());
  ASSERT_TRUE(store.set("evening", 1110));
  FileLock hung(home.path() / ".config/orlea-zirta/preferences.lock", FileLock::Wait::kBlock);
  ASSERT_TRUE(hung.held());
  EXPECT_FALSE(store.set("evening", 1200));
  EXPECT_EQ(store.get("evening"), json(1110));
}

// Two processes start together, each writing its own key 500 times; a lost update would leave
// a key short of 500 or drop the key that was there before.
TEST(Preferences, ConcurrentWritersOfDifferentKeysLoseNothing) {
  testing::TempHome home;
  Preferences store(home.path());
  EXPECT_TRUE(store.update({{"untouched", "sì"}, {"vip", json::array({"Anna", "Luca"})}}));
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

// Two processes each add one to the same counter 200 times: a read and a write outside one lock
// would lose increments.
TEST(Preferences, ModifyingOneValueFromTwoProcessesLosesNoChange) {
  testing::TempHome home;
  Preferences store(home.path());
  ASSERT_TRUE(store.update({{"altro", "sì"}}));
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(go[1]);
      char c;
      (void)!read(go[0], &c, 1);
      Preferences mine(home.path());
      bool ok = true;
      for (int i = 0; i < 200; ++i) {
        ok = mine.modify("n", [](const json& n) {
          return json(n.is_number() ? n.get<int>() + 1 : 1);
        }) && ok;
      }
      _exit(ok ? 0 : 1);
    }
  }
  close(go[0]);
  close(go[1]);
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(store.all(), (json{{"altro", "sì"}, {"n", 400}}));
  // A change giving null removes the key.
  ASSERT_TRUE(store.modify("n", [](const json&) { return json(); }));
  EXPECT_EQ(store.all(), (json{{"altro", "sì"}}));
}

}  // namespace
}  // namespace zirta::platform
