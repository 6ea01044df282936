/*
 * Checks isDataless on a bindfs mount, a FUSE file system that mirrors a source folder, against
 * the same file reached directly. The test is skipped when the mount cannot be made.
 */
#include "zirta/platform/dataless.h"

#include <gtest/gtest.h>

#include "testing/bindfs_mount.h"
#include "testing/temp_home.h"

namespace zirta::platform {
namespace {

TEST(Dataless, EntriesOnAFuseFileSystemAreDatalessAndOthersAreNot) {
  testing::TempHome home;
  home.write("source/progetto/package.json", "{}");
  // The link is made before the mount, so its target exists only once cloud is mounted.
  std::filesystem::create_directory_symlink(home.path() / "cloud/progetto", home.path() / "link");
  testing::BindfsMount mount(home.path() / "source", home.path() / "cloud");
  if (!mount.mounted()) GTEST_SKIP() << mount.reason();

  EXPECT_TRUE(isDataless(home.path() / "cloud"));
  EXPECT_TRUE(isDataless(home.path() / "cloud/progetto/package.json"));
  EXPECT_TRUE(isDataless(home.path() / "link"));  // a link is judged by what it points at
  EXPECT_FALSE(isDataless(home.path() / "source/progetto/package.json"));
  EXPECT_FALSE(isDataless(home.path() / "missing"));
}

}  // namespace
}  // namespace zirta::platform
