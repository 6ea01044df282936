/*
 * Tests the bundle reader and where a running copy is placed. Each test builds bundles or
 * Info.plist files in a temporary home and checks what buildNumber, shortVersion, parseBundleInfo,
 * orleaChannel, appTarget, onMountedImage and localBuild return. The table tests rewrite one
 * Info.plist in place for each case, and SCOPED_TRACE names the input of a failing case.
 */
#include "zirta/update/bundle.h"

#include <gtest/gtest.h>

#include "testing/temp_home.h"
#include "testing/test_bundle.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;

// Wraps raw key and value elements in the XML header, plist and dict, so each case spells out only
// its entries.
std::string plistWith(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
         "</dict></plist>\n";
}

// The build number is taken only from a CFBundleVersion string holding a whole number with at most
// one sign that fits int64: "+7" gives 7 and "-3" gives -3. A second sign, a trailing letter, a
// leading space, twenty digits or an <integer> element give 0. A short version that is not a
// <string>, here a <real>, gives "0".
TEST(BundleInfo, BuildNumberAndVersionFallBackOnAnythingButAWholeNumberOrText) {
  struct Case {
    std::string plist;
    int64_t build;
    std::string version;
  } cases[] = {
      {plistWith("<key>CFBundleVersion</key><string>42</string>"
                 "<key>CFBundleShortVersionString</key><string>1.2</string>"),
       42, "1.2"},
      {plistWith("<key>CFBundleVersion</key><string>+7</string>"), 7, "0"},
      {plistWith("<key>CFBundleVersion</key><string>-3</string>"), -3, "0"},
      {plistWith("<key>CFBundleVersion</key><string>+-3</string>"), 0, "0"},
      {plistWith("<key>CFBundleVersion</key><string>12a</string>"), 0, "0"},
      {plistWith("<key>CFBundleVersion</key><string> 12</string>"), 0, "0"},
      {plistWith("<key>CFBundleVersion</key><string>99999999999999999999</string>"), 0, "0"},
      {plistWith("<key>CFBundleVersion</key><integer>12</integer>"
                 "<key>CFBundleShortVersionString</key><real>1.2</real>"),
       0, "0"},
      {"<?xml version=\"1.0\"?><plist><array><string>12</string></array></plist>", 0, "0"},
      {"not a property list at all", 0, "0"},
      {"", 0, "0"},
  };
  testing::TempHome home;
  const fs::path app = home.path() / "Orlea Zirta.app";
  EXPECT_EQ(buildNumber(app), 0) << "no Info.plist";
  EXPECT_EQ(shortVersion(app), "0");
  // The same Info.plist is overwritten each round, so a case that does not parse must still give 0
  // and "0" even after a good case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plist);
    home.write("Orlea Zirta.app/Contents/Info.plist", c.plist);
    EXPECT_EQ(buildNumber(app), c.build);
    EXPECT_EQ(shortVersion(app), c.version);
  }
}

TEST(BundleInfo, TheWrittenPropertyListReadsBack) {
  // The short version holds an ampersand and angle brackets, so the round trip holds only if
  // writing escapes them and reading restores them.
  const BundleInfo info = testing::bundleValues(1733000000, "release", "2.0 & <beta>");
  auto read = parseBundleInfo(bundleInfoXML(info));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->identifier, info.identifier);
  EXPECT_EQ(read->shortVersion, info.shortVersion);
  EXPECT_EQ(read->version, info.version);
  EXPECT_EQ(read->channel, info.channel);
  // The build number is read back from the version text, so 1733000000 must survive as a string.
  EXPECT_EQ(buildNumberOf(read->version), 1733000000);
}

TEST(RunningCopy, TakesItsBundleAndChannelFromTheExecutablesPlace) {
  testing::TempHome home;
  const fs::path app = home.path() / "Applications" / "Orlea Zirta.app";
  testing::writeSmallBundle(app, testing::bundleValues(3, "release"));

  // Inside a bundle, the executable's place resolves to the enclosing .app folder.
  RunningCopy inBundle = RunningCopy::at(bundleExecutable(app));
  EXPECT_EQ(inBundle.bundle, app);
  EXPECT_EQ(orleaChannel(inBundle), "release");
  EXPECT_EQ(inBundle.identifier, kBundleIdentifier);

  // A build folder: no Info.plist, so the local channel.
  RunningCopy loose = RunningCopy::at(home.path() / "build" / "zirta");
  // A loose executable's bundle is simply its parent folder.
  EXPECT_EQ(loose.bundle, home.path() / "build");
  EXPECT_EQ(orleaChannel(loose), "local");

  // Garbage for a channel counts as none.
  home.write("Applications/Orlea Zirta.app/Contents/Info.plist",
             plistWith("<key>OrleaChannel</key><true/>"));
  // A <true/> channel is not text, so the result falls back to "local", the same as a build folder
  // with no Info.plist.
  EXPECT_EQ(orleaChannel(RunningCopy::at(bundleExecutable(app))), "local");
}

TEST(RunningCopy, AnUpdateGoesToTheInstalledCopyUnlessAReleaseRunsFromAWritableFolder) {
  testing::TempHome home;
  const fs::path writable = home.path() / "Altrove" / "Orlea Zirta.app";
  const fs::path translocated = home.path() / "AppTranslocation" / "x" / "Orlea Zirta.app";
  fs::create_directories(writable);
  fs::create_directories(translocated);
  // Builds a RunningCopy by hand without reading any Info.plist, so only the bundle path and the
  // channel decide.
  auto copyAt = [](const fs::path& bundle, const std::string& channel) {
    RunningCopy copy;
    copy.bundle = bundle;
    copy.executable = bundleExecutable(bundle);
    copy.channel = channel;
    return copy;
  };
  const fs::path installed = home.path() / "Applications" / "Orlea Zirta.app";
  struct Case {
    fs::path bundle;
    std::string channel;
    fs::path target;
  } cases[] = {
      {writable, "local", installed},
      {writable, "release", writable},
      {translocated, "release", installed},
      {home.path() / "manca" / "Orlea Zirta.app", "release", installed},
  };
  // Only a release in the created "Altrove" folder stays where it is. A local build, a copy under
  // AppTranslocation, or a bundle in the folder "manca", which is never created, goes to
  // Applications in the home.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle.string() + " " + c.channel);
    EXPECT_EQ(appTarget(copyAt(c.bundle, c.channel), home.path()), c.target);
  }
  // A mounted image is read-only anyway; the name alone decides.
  EXPECT_TRUE(onMountedImage("/Volumes/Orlea/Orlea Zirta.app"));
  // The same folder name deeper in a path does not count; only a path starting at /Volumes does.
  EXPECT_FALSE(onMountedImage("/home/Volumes/Orlea Zirta.app"));
  EXPECT_EQ(localBuild(home.path()),
            home.path() / "Documents/Orlea/Fase0/build.noindex/Orlea Zirta.app");
}

}  // namespace
}  // namespace zirta
