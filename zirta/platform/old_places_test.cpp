/*
 * Tests the move from the old Library places. One test fills a home with every kind of old file,
 * lets the program's own start move it, and then checks each file, the kept permissions, and the
 * files that must stay. Other tests cover a name already taken at the new place and new places on
 * another file system. One more covers how ownPlacesFor reads the XDG variables.
 */
#include "zirta/platform/old_places.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/temp_home.h"
#include "zirta/platform/files.h"

namespace zirta::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOldPreferences = "Library/Preferences/local.orlea.zirta.json";
constexpr const char* kOldData = "Library/Application Support/Orlea";

// Every kind of file the older copies kept, where it goes, and its bytes.
struct OldFile {
  // Paths relative to the home folder: where the file starts, where it must end up, and its
  // content.
  std::string from;
  std::string to;
  std::string bytes;
};

// Twelve files: the preference file with its .corrupt and timestamped copies, six data files
// including one in a subfolder and an empty lock file, and the three cache files.
// stelle-storia.json goes to data despite its likeness to stelle.json.
std::vector<OldFile> oldFiles() {
  const std::string data = std::string(kOldData) + "/";
  return {
      {kOldPreferences, ".config/orlea-zirta/preferences.json",
       R"({"whatsapp":false,"groups":false,"mail":false,"calls":false,"lasciati":["k1"]})"},
      {std::string(kOldPreferences) + ".corrupt", ".config/orlea-zirta/preferences.json.corrupt",
       "{rotto"},
      {std::string(kOldPreferences) + ".corrupt-20260101-101010",
       ".config/orlea-zirta/preferences.json.corrupt-20260101-101010", "{rotto anche"},
      {data + "letture.json", ".local/share/orlea-zirta/letture.json", R"({"k1":{}})"},
      {data + "letture-fallite.json", ".local/share/orlea-zirta/letture-fallite.json", "{}"},
      {data + "letture.lock", ".local/share/orlea-zirta/letture.lock", ""},
      {data + "stelle-storia.json", ".local/share/orlea-zirta/stelle-storia.json", "[]"},
      {data + "claude/vercel.txt", ".local/share/orlea-zirta/claude/vercel.txt", "Vercel: rotto"},
      {data + "Orlea · silenzio.shortcut", ".local/share/orlea-zirta/Orlea · silenzio.shortcut",
       "bplist00"},
      {data + "zirta.json", ".cache/orlea-zirta/zirta.json", R"({"salvata":1})"},
      {data + "stelle.json", ".cache/orlea-zirta/stelle.json", R"({"salvata":1})"},
      {data + "costellazioni.json", ".cache/orlea-zirta/costellazioni.json", R"({"t":1})"},
  };
}

// What is not ours to move, or not a file of ours at all, stays where it is.
const std::vector<std::string> kLeftAlone = {
    "Library/Preferences/local.orlea.zirta.json.tmp-a1b2c3",
    "Library/Preferences/com.other.app.json",
    std::string(kOldData) + "/letture.json.tmp-d4e5f6",
};

// Gives the old preference file mode 0600 so the test can check that the move keeps it.
void writeOldHome(const testing::TempHome& home) {
  for (const OldFile& file : oldFiles()) home.write(file.from, file.bytes);
  for (const std::string& name : kLeftAlone) home.write(name, "resta");
  fs::permissions(home.path() / kOldPreferences, fs::perms(0600));
}

TEST(OldPlaces, OneRunMovesEveryFileToItsPlaceAndTheNextMovesNothing) {
  testing::TempHome home;
  writeOldHome(home);
  // The settings still hold after the move: only Messages is read.
  auto run = testing::runProgram(testing::zirtaExe(), {"--elenco"}, home.path());
  EXPECT_EQ(run.status, 0);
  // These output checks show which of the moved settings the program read.
  EXPECT_NE(run.out.find("! chat.db: non trovato in ~/Library/Messages\n"), std::string::npos);
  EXPECT_EQ(run.out.find("ChatStorage"), std::string::npos) << run.out;
  for (const OldFile& file : oldFiles()) {
    SCOPED_TRACE(file.from);
    EXPECT_FALSE(fs::exists(home.path() / file.from));
    EXPECT_EQ(readFile(home.path() / file.to), file.bytes);
  }
  struct stat st;
  ASSERT_EQ(stat((home.path() / ".config/orlea-zirta/preferences.json").c_str(), &st), 0);
  // The 0600 mode set before the move survives the rename.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const std::string& name : kLeftAlone) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readFile(home.path() / name), "resta");
  }
  // The old data folder itself stays, since the leftover temporary file is still in it, but its
  // emptied claude subfolder is removed.
  EXPECT_FALSE(fs::exists(home.path() / kOldData / "claude"));

  // Only left-alone files remain for a second run. The preference temp and the other application's
  // file are skipped, and the data folder holds only a temp file, so every count is zero.
  const MovedFiles again = moveOldPlaces(home.path(), ownPlaces(home.path()));
  EXPECT_EQ(again.moved + again.kept + again.left, 0u);
}

// Both old files meet a taken name. The preferences take .vecchio, while letture.json, whose
// .vecchio is already taken, goes to .vecchio-2. The old data folder, then empty, is removed.
TEST(OldPlaces, AFileAlreadyAtTheNewPlaceWinsAndTheOldOneIsKeptBesideIt) {
  testing::TempHome home;
  home.write(kOldPreferences, "vecchio 1");
  home.write(".config/orlea-zirta/preferences.json", "nuovo");
  home.write(std::string(kOldData) + "/letture.json", "vecchio 2");
  home.write(".local/share/orlea-zirta/letture.json", "nuovo");
  home.write(".local/share/orlea-zirta/letture.json.vecchio", "vecchio di prima");

  const MovedFiles result = moveOldPlaces(home.path(), ownPlaces(home.path()));
  EXPECT_EQ(result.moved, 0u);
  EXPECT_EQ(result.kept, 2u);
  EXPECT_EQ(result.left, 0u);
  const struct {
    const char* name;
    const char* bytes;
  } expected[] = {
      {".config/orlea-zirta/preferences.json", "nuovo"},
      {".config/orlea-zirta/preferences.json.vecchio", "vecchio 1"},
      {".local/share/orlea-zirta/letture.json", "nuovo"},
      {".local/share/orlea-zirta/letture.json.vecchio", "vecchio di prima"},
      {".local/share/orlea-zirta/letture.json.vecchio-2", "vecchio 2"},
  };
  for (const auto& file : expected) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(readFile(home.path() / file.name), file.bytes);
  }
  EXPECT_FALSE(fs::exists(home.path() / kOldData));
}

// The places point into /dev/shm and the test skips unless that folder's device differs from the
// home's, so every file must take the copy path.
TEST(OldPlaces, PlacesOnAnotherFileSystemGetSyncedCopiesWithTheirPermissions) {
  testing::TempHome home;
  char folder[] = "/dev/shm/zirta-places-XXXXXX";
  if (mkdtemp(folder) == nullptr) GTEST_SKIP() << "no /dev/shm";
  struct stat a, b;
  if (stat(home.path().c_str(), &a) != 0 || stat(folder, &b) != 0 || a.st_dev == b.st_dev) {
    fs::remove_all(folder);
    GTEST_SKIP() << "/dev/shm is on the home's file system";
  }
  const fs::path other = folder;
  const OwnPlaces places{other / "config", other / "data", other / "cache"};
  writeOldHome(home);
  const MovedFiles result = moveOldPlaces(home.path(), places);
  // All twelve files count as moved, none as kept, since nothing exists yet at the new places.
  EXPECT_EQ(result.moved, oldFiles().size());
  EXPECT_EQ(result.left, 0u);
  EXPECT_EQ(readFile(places.config / "preferences.json"), oldFiles()[0].bytes);
  EXPECT_EQ(readFile(places.data / "claude/vercel.txt"), "Vercel: rotto");
  EXPECT_EQ(readFile(places.cache / "zirta.json"), R"({"salvata":1})");
  struct stat st;
  ASSERT_EQ(stat((places.config / "preferences.json").c_str(), &st), 0);
  // The copy path carries the 0600 mode over through fchmod.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(home.path() / kOldPreferences));
  EXPECT_FALSE(fs::exists(home.path() / kOldData / "letture.json"));
  fs::remove_all(other);
}

// A null, empty or relative variable falls back to the home's default folder; an absolute one gets
// orlea-zirta appended.
TEST(OwnPlaces, OnlyAbsoluteVariablesCount) {
  const struct {
    const char* config;
    const char* data;
    const char* cache;
    OwnPlaces expected;
  } cases[] = {
      {nullptr,
       nullptr,
       nullptr,
       {"/h/.config/orlea-zirta", "/h/.local/share/orlea-zirta", "/h/.cache/orlea-zirta"}},
      {"/c", "/d/", "/e", {"/c/orlea-zirta", "/d/orlea-zirta", "/e/orlea-zirta"}},
      {"",
       "relativo",
       "./e",
       {"/h/.config/orlea-zirta", "/h/.local/share/orlea-zirta", "/h/.cache/orlea-zirta"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config == nullptr ? "null" : c.config);
    const OwnPlaces places = ownPlacesFor("/h", c.config, c.data, c.cache);
    EXPECT_EQ(places.config, c.expected.config);
    // Only data is normalized, since /d/ with its trailing slash may not compare equal as built.
    EXPECT_EQ(places.data.lexically_normal(), c.expected.data);
    EXPECT_EQ(places.cache, c.expected.cache);
  }
  // The user's own variables reach the program; a fixture home never sees them.
  testing::TempHome home;
  // Passes an absolute XDG_CONFIG_HOME and a relative XDG_DATA_HOME. The printed settings path
  // must follow the first, and the data path must ignore the second.
  auto run =
      testing::runProgram(testing::zirtaExe(), {"--help"}, home.path(),
                          {{"XDG_CONFIG_HOME", home.path() / "cfg"}, {"XDG_DATA_HOME", "dati"}});
  EXPECT_NE(
      run.out.find("Impostazioni: " + (home.path() / "cfg/orlea-zirta/preferences.json").string()),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Dati di Orlea: " + (home.path() / ".local/share/orlea-zirta").string()),
            std::string::npos);
  // The variables went only to the child's environment; this process still computes the default
  // settings folder.
  EXPECT_EQ(ownPlaces(home.path()).config, home.path() / ".config/orlea-zirta");
}

}  // namespace
}  // namespace zirta::platform
