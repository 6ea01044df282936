/*
 * Checks the release image gate against images packed by a real tar and by the testing tar and
 * gzip helpers, then checks attachReleaseImage with a real tar run. One test admits a bundle and
 * compares its files; one builds a known good archive and many copies that each break a single
 * admission rule, and expects the good one admitted and every copy refused; the last checks that a
 * refused image leaves the mount folder untouched and that TAR_OPTIONS in the caller's environment
 * does not change what tar writes.
 */
#include "zirta/update/release_archive.h"

#include <gtest/gtest.h>

#include "testing/tar_image.h"
#include "testing/temp_home.h"
#include "testing/test_bundle.h"
#include "zirta/platform/files.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;
using testing::TarEntry;

const std::string kApp = "Orlea Zirta.app";

// The smallest admitted bundle: two folders and two files, the second 700 bytes long so that its
// data is padded from 700 to 1024 bytes and takes two 512-byte blocks rather than one.
std::vector<TarEntry> plainBundle() {
  return {{kApp + "/", '5'},
          {kApp + "/Contents/", '5'},
          {kApp + "/Contents/Info.plist", '0', "<plist/>"},
          {kApp + "/Contents/MacOS/zirta", '0', std::string(700, 'z')}};
}

TEST(ReleaseArchive, AdmitsABundlePackedByTar) {
  testing::TempHome home;
  testing::writeSmallBundle(home.path() / kApp, testing::bundleValues(9, "release"));
  const std::string image = testing::packFolder(home.path() / kApp);
  ASSERT_FALSE(image.empty());
  std::string problem;
  auto entries = releaseArchiveEntries(image, &problem);
  ASSERT_TRUE(entries) << problem;
  std::vector<std::string> files;
  for (const ArchiveEntry& e : *entries) {
    if (!e.folder) files.push_back(e.path);
  }
  std::sort(files.begin(), files.end());
  // Only files are compared, and sorted, since which folder entries tar writes and in what order
  // is up to tar.
  EXPECT_EQ(files,
            (std::vector<std::string>{kApp + "/Contents/Info.plist", kApp + "/Contents/MacOS/zirta",
                                      kApp + "/Contents/Resources/Web/index.html"}));
  // An image built by the helpers, with no tar involved, must pass as well.
  EXPECT_TRUE(releaseArchiveEntries(testing::gzipped(testing::tarArchive(plainBundle()))));
}

TEST(ReleaseArchive, RefusesAnythingButPlainFilesAndFoldersOfTheBundle) {
  const std::string good = testing::tarArchive(plainBundle());
  auto with = [](TarEntry extra) {
    auto entries = plainBundle();
    entries.push_back(std::move(extra));
    return testing::gzipped(testing::tarArchive(entries));
  };
  std::string badChecksum = good;
  badChecksum[600] ^= 1;  // inside the second header's name
  // Zero blocks after the end are allowed; a single non-zero byte in that padding is what gets
  // refused.
  std::string junkAfterEnd = good + std::string(512, '\0');
  junkAfterEnd[junkAfterEnd.size() - 10] = 'x';
  // With one header block per entry and Info.plist's data in one block, byte 2048 is where the
  // fourth header starts. The reader then meets a zero block that is followed by a header and not
  // by a second zero block.
  std::string loneZeroBlock = good.substr(0, 2048) + std::string(512, '\0') + good.substr(2048);
  const std::string gzippedGood = testing::gzipped(good);
  struct Case {
    const char* what;
    std::string image;
  } cases[] = {
      {"a cut gzip stream", gzippedGood.substr(0, gzippedGood.size() - 20)},
      {"a cut archive", testing::gzipped(good.substr(0, good.size() - 1024 - 512))},
      {"a bad header checksum", testing::gzipped(badChecksum)},
      {"a symbolic link", with({kApp + "/Contents/MacOS/link", '2', "", "/etc/passwd"})},
      {"a hard link",
       with({kApp + "/Contents/MacOS/hard", '1', "", kApp + "/Contents/Info.plist"})},
      {"a device", with({kApp + "/Contents/dev", '3'})},
      {"a pipe", with({kApp + "/Contents/fifo", '6'})},
      {"a pax header", with({kApp + "/PaxHeaders/x", 'x', "30 path=/etc/cron.d/orlea\n"})},
      {"a GNU long name", with({"././@LongLink", 'L', kApp + "/x"})},
      {"a GNU header", with({kApp + "/Contents/gnu", '0', "x", "", std::string("ustar  \0", 8)})},
      {"a name with ..", with({kApp + "/../evil", '0', "x"})},
      {"a name with .", with({kApp + "/./Contents/x", '0', "x"})},
      {"an empty part", with({kApp + "//x", '0', "x"})},
      {"an absolute name", with({"/" + kApp + "/x", '0', "x"})},
      {"a name outside the bundle", with({"Altro.app/x", '0', "x"})},
      {"a name beginning like the bundle", with({kApp + "x/y", '0', "x"})},
      {"a prefix leading out", with({"../x", '0', "x", "", testing::kUstarMagic, kApp})},
      {"a repeated file", with({kApp + "/Contents/Info.plist", '0', "again"})},
      {"a file over a folder", with({kApp + "/Contents", '0', "x"})},
      {"a folder with a size",
       with({kApp + "/Contents/Resources/", '5', "", "", testing::kUstarMagic, "", 512})},
      {"a size beyond the stream",
       with({kApp + "/big", '0', "x", "", testing::kUstarMagic, "", 4096})},
      {"over 1 GiB",
       with({kApp + "/huge", '0', "", "", testing::kUstarMagic, "", (1ll << 30) + 1})},
      {"data after the end", testing::gzipped(junkAfterEnd)},
      {"a lone zero block", testing::gzipped(loneZeroBlock)},
      {"a second gzip member", gzippedGood + testing::gzipped(std::string(1024, '\0'))},
      {"bytes after the member", gzippedGood + "x"},
      {"no entries", testing::gzipped(std::string(1024, '\0'))},
      {"not gzip", good},
  };
  // The unchanged image must pass first, so that each refusal below comes from its one change and
  // not from a broken base.
  ASSERT_TRUE(releaseArchiveEntries(gzippedGood));
  for (const Case& c : cases) {
    // Names the case in the failure output, since every case runs the same assertion.
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(releaseArchiveEntries(c.image));
  }
}

TEST(ReleaseArchive, AttachingRefusesWhatTarAloneWouldUnpack) {
  testing::TempHome home;
  auto entries = plainBundle();
  // A relative link target that climbs out of the mount folder: tar on its own would create this
  // link, but the gate refuses type '2' first.
  entries.push_back({kApp + "/Contents/MacOS/fuori", '2', "", "../../../../outside"});
  const std::string image = testing::gzipped(testing::tarArchive(entries));
  const fs::path file = home.path() / "Orlea.dmg";
  platform::writeFileAtomically(file, image);
  const fs::path mount = home.path() / "mnt";
  fs::create_directories(mount);
  EXPECT_FALSE(attachReleaseImage(image, file, mount));
  // The mount folder stays empty because tar never runs once the gate has refused the image.
  EXPECT_TRUE(fs::is_empty(mount));

  // Options from the environment cannot change what tar does with the image.
  const std::string plain = testing::gzipped(testing::tarArchive(plainBundle()));
  platform::writeFileAtomically(file, plain);
  // attachReleaseImage sets TAR_OPTIONS to empty for the child process, so "--to-stdout" set here
  // must not stop the file from being written to disk, as the check after the call confirms.
  setenv("TAR_OPTIONS", "--to-stdout", 1);
  EXPECT_TRUE(attachReleaseImage(plain, file, mount));
  // Cleared at once so that later tests run without it.
  unsetenv("TAR_OPTIONS");
  EXPECT_EQ(platform::readFile(mount / kApp / "Contents/Info.plist"), "<plist/>");
}

}  // namespace
}  // namespace zirta
