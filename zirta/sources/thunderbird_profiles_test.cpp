/*
 * Tests the profile finder and the prefs reader. profilesFromIni runs on a table of ini texts with
 * a root that never touches disk. thunderbirdProfiles runs on a temporary home with real folders
 * and symlinks, including the problem lines it adds. prefsFromText runs on a prefs.js that mixes
 * good, foreign and damaged lines.
 */
#include "zirta/sources/thunderbird_profiles.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_home.h"

namespace zirta {
namespace {

TEST(ThunderbirdProfiles, IniListsTheDefaultFirstThenTheOthersInOrder) {
  const struct {
    const char* name;
    const char* ini;
    std::vector<std::string> folders;  // the first is the default when `hasDefault`
    bool hasDefault;
  } cases[] = {
      {"Default=1",
       "[Profile1]\nName=a\nIsRelative=1\nPath=a.x\n\n[Profile0]\nName=b\nIsRelative=1\n"
       "Path=b.default\nDefault=1\n",
       {"/r/b.default", "/r/a.x"},
       true},
      {"the install's default wins",
       "[Install4F96D1932A9F858E]\nDefault=c.y\nLocked=1\n\n[Profile0]\nPath=b.default\n"
       "Default=1\n[Profile1]\nPath=c.y\n",
       {"/r/c.y", "/r/b.default"},
       true},
      {"absolute path", "[Profile0]\nIsRelative=0\nPath=/mnt/posta/p\n", {"/mnt/posta/p"}, false},
      {"comments, blanks and CRLF",
       "; commento\r\n[Profile0]\r\n  Path = p.one  \r\n# altro\r\nDefault=1\r\n",
       {"/r/p.one"},
       true},
      {"profiles without a path are no profiles",
       "[Profile0]\nName=x\n[General]\nPath=g\n",
       {},
       false},
      {"not an ini file", "\x01\x02garbage=[[[\n", {}, false},
  };
  // In the install case, Profile0's Default=1 is overridden by the Install group's Default=c.y, so
  // c.y comes first. In the CRLF case the expected path needs the spaces and the carriage return
  // gone from Path.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t listed = 0;
    // The root "/r" need not exist, since profilesFromIni never looks at the disk.
    std::vector<ThunderbirdProfile> profiles = profilesFromIni(c.ini, "/r", 32, listed);
    std::vector<std::string> folders;
    for (const auto& p : profiles) folders.push_back(p.folder.string());
    EXPECT_EQ(folders, c.folders);
    // The limit of 32 is never reached here, so listed must equal the number of expected folders.
    EXPECT_EQ(listed, c.folders.size());
    if (!profiles.empty()) EXPECT_EQ(profiles[0].isDefault, c.hasDefault);
    for (size_t i = 1; i < profiles.size(); ++i) EXPECT_FALSE(profiles[i].isDefault);
  }
}

TEST(ThunderbirdProfiles, OnlyRealProfileFoldersAreKeptEachRefusalWithItsLine) {
  testing::TempHome home;
  const std::filesystem::path root = home.path() / ".thunderbird";
  // Of five profiles only buono is a real folder. radice links to /, casa links to the home, ../..
  // climbs to an ancestor of home, and manca does not exist; each of those four adds a refusal
  // line, in file order.
  std::filesystem::create_directories(root / "buono");
  std::filesystem::create_symlink("/", root / "radice");
  std::filesystem::create_symlink(home.path(), root / "casa");
  std::ofstream(root / "profiles.ini")
      << "[Profile0]\nPath=buono\nDefault=1\n[Profile1]\nPath=radice\n[Profile2]\nPath=casa\n"
         "[Profile3]\nPath=../..\n[Profile4]\nPath=manca\n";
  std::vector<std::string> problems;
  std::vector<ThunderbirdProfile> profiles = thunderbirdProfiles(root, home.path(), problems);
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].folder, root / "buono");
  const std::string line = "Thunderbird: il profilo {} non è una cartella di profilo";
  ASSERT_EQ(problems.size(), 4u);
  // Only the first and the last refusal lines are compared in full.
  EXPECT_EQ(problems[0], "Thunderbird: il profilo " + (root / "radice").string() +
                             " non è una cartella di profilo");
  EXPECT_EQ(problems[3], "Thunderbird: il profilo " + (root / "manca").string() +
                             " non è una cartella di profilo");
}

TEST(ThunderbirdProfiles, HugeOrEmptyIniFilesSaySo) {
  testing::TempHome home;
  const std::filesystem::path root = home.path() / ".thunderbird";
  std::filesystem::create_directories(root / "p");
  std::string many;
  // 10000 groups all name the same existing folder p. The expected result is 32 kept profiles and
  // one line carrying both counts.
  for (int i = 0; i < 10000; ++i) many += "[Profile" + std::to_string(i) + "]\nPath=p\n";
  std::ofstream(root / "profiles.ini") << many;
  std::vector<std::string> problems;
  EXPECT_EQ(thunderbirdProfiles(root, home.path(), problems).size(), kMaxThunderbirdProfiles);
  EXPECT_EQ(problems, std::vector<std::string>{"Thunderbird: " + (root / "profiles.ini").string() +
                                               " elenca 10000 profili, letti solo i primi 32"});

  // A file with only a [General] group lists nothing, so the no-profile line is the only one.
  std::ofstream(root / "profiles.ini") << "[General]\nStartWithLastProfile=1\n";
  problems.clear();
  EXPECT_TRUE(thunderbirdProfiles(root, home.path(), problems).empty());
  EXPECT_EQ(problems, std::vector<std::string>{"Thunderbird: " + (root / "profiles.ini").string() +
                                               " non elenca nessun profilo valido"});

  // With no profiles.ini at all, the root is silently empty.
  std::filesystem::remove(root / "profiles.ini");
  problems.clear();
  EXPECT_TRUE(thunderbirdProfiles(root, home.path(), problems).empty());
  EXPECT_TRUE(problems.empty());
}

TEST(ThunderbirdProfiles, PrefsGiveTheIdentitiesAndTheIndexerSwitch) {
  // Expected results: id1 is lower-cased; the fullName line is ignored; id2's JSON escape is
  // decoded to à; id3's number is ignored; false sets indexerOff; the empty argument fails JSON
  // parsing; id4 lacks its closing ");".
  ThunderbirdPrefs prefs = prefsFromText(
      "// Mozilla User Preferences\n"
      "user_pref(\"mail.identity.id1.useremail\", \"Mario@Example.org\");\n"
      "user_pref(\"mail.identity.id2.fullName\", \"Mario \\\"Rossi\\\"\");\n"
      "user_pref(\"mail.identity.id2.useremail\", \"m\\u00e0rio@example.it\");\n"
      "user_pref(\"mail.identity.id3.useremail\", 42);\n"
      "user_pref(\"mailnews.database.global.indexer.enabled\", false);\n"
      "user_pref(\"broken\", );\n"
      "user_pref(\"mail.identity.id4.useremail\", \"x@y\"\n");
  EXPECT_EQ(prefs.addresses, (std::vector<std::string>{"mario@example.org", "màrio@example.it"}));
  EXPECT_TRUE(prefs.indexerOff);
  // A true value leaves indexerOff false.
  EXPECT_FALSE(
      prefsFromText("user_pref(\"mailnews.database.global.indexer.enabled\", true);\n").indexerOff);
}

}  // namespace
}  // namespace zirta
