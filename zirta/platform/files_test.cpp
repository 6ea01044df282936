#include "zirta/platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "testing/temp_home.h"
#include "zirta/platform/file_lock.h"

namespace zirta::platform {
namespace {

namespace fs = std::filesystem;

// Missing and unreadable are told apart, and only a regular file within the limit is read: a
// FIFO, a folder or a link to a device is refused at once rather than waited on or read without
// end.
TEST(Files, ReadOnlyRegularFilesWithinTheLimit) {
  testing::TempHome home;
  home.write("small", "abc");
  home.write("large", std::string(2000, 'x'));
  ASSERT_EQ(mkfifo((home.path() / "fifo").c_str(), 0644), 0);
  fs::create_directories(home.path() / "folder");
  fs::create_symlink("/dev/zero", home.path() / "zero");
  fs::create_symlink(home.path() / "small", home.path() / "link");
  struct Case {
    const char* name;
    FileStatus status;
    std::string bytes;
  } cases[] = {
      {"small", FileStatus::kOkay, "abc"},   {"link", FileStatus::kOkay, "abc"},
      {"absent", FileStatus::kNotFound, ""}, {"small/below", FileStatus::kNotFound, ""},
      {"fifo", FileStatus::kFailed, ""},     {"folder", FileStatus::kFailed, ""},
      {"zero", FileStatus::kFailed, ""},     {"large", FileStatus::kTooLarge, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileContents contents = readRegularFile(home.path() / c.name, 1000);
    EXPECT_EQ(contents.status, c.status);
    EXPECT_EQ(contents.bytes, c.bytes);
    EXPECT_EQ(readFile(home.path() / c.name, 1000).has_value(), c.status == FileStatus::kOkay);
    const FileStatus opens = c.status == FileStatus::kTooLarge ? FileStatus::kOkay : c.status;
    EXPECT_EQ(regularFileStatus(home.path() / c.name), opens);
  }
}

// A file read piece by piece; a link to it opens only when links are followed.
TEST(Files, ARegularFileReadsInPiecesAndMayRefuseALink) {
  testing::TempHome home;
  home.write("small", "abcdef");
  fs::create_symlink(home.path() / "small", home.path() / "link");
  RegularFile file(home.path() / "small", FinalLink::kRefuse);
  ASSERT_TRUE(file.isOpen());
  EXPECT_EQ(file.size(), 6u);
  char piece[4];
  std::string read;
  for (ssize_t n; (n = file.read(piece, sizeof piece)) > 0;) read.append(piece, n);
  EXPECT_EQ(read, "abcdef");
  EXPECT_TRUE(RegularFile(home.path() / "link").isOpen());
  EXPECT_FALSE(RegularFile(home.path() / "link", FinalLink::kRefuse).isOpen());
  EXPECT_FALSE(RegularFile(home.path() / "absent").isOpen());
}

// A killed writer's temporary file goes once it is over a minute old and unlocked: a write
// removes its own target's, a sweep of the folder everyone's. A live writer holds its lock.
TEST(Files, TemporariesOfKilledWritersGoOnceOverAMinuteOldAndUnlocked) {
  testing::TempHome home;
  const fs::path target = home.path() / "letture.json";
  const auto old = [&](const std::string& name) {
    home.write(name, "x");
    const time_t twoMinutesAgo = time(nullptr) - 120;
    utimbuf times{twoMinutesAgo, twoMinutesAgo};
    ASSERT_EQ(utime((home.path() / name).c_str(), &times), 0);
  };
  old("letture.json.tmp-a1B2c3");              // ours, killed
  home.write("letture.json.tmp-d4E5f6", "x");  // ours, maybe still being written
  old("letture.json.tmp-g7H8i9");              // ours, its writer still holding it
  old("altro.json.tmp-a1B2c3");                // another file's, killed
  old("letture.json.tmp-lungo12");             // not a name mkstemp gives
  const int writer = open((home.path() / "letture.json.tmp-g7H8i9").c_str(), O_RDONLY);
  ASSERT_EQ(flock(writer, LOCK_EX), 0);
  ASSERT_TRUE(writeFileAtomically(target, "{}"));
  EXPECT_EQ(readFile(target), "{}");
  const auto present = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(home.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  };
  EXPECT_EQ(present(), (std::set<std::string>{"letture.json", "letture.json.tmp-d4E5f6",
                                              "letture.json.tmp-g7H8i9", "altro.json.tmp-a1B2c3",
                                              "letture.json.tmp-lungo12"}));
  removeStaleTemporaries(home.path());
  EXPECT_EQ(present(),
            (std::set<std::string>{"letture.json", "letture.json.tmp-d4E5f6",
                                   "letture.json.tmp-g7H8i9", "letture.json.tmp-lungo12"}));
  close(writer);
  removeStaleTemporaries(home.path());
  EXPECT_FALSE(fs::exists(home.path() / "letture.json.tmp-g7H8i9"));
}

// A locked folder stays while its holder lives; once it is gone, the folder can be removed.
TEST(LockedFolder, StaysWhileHeldAndGoesOnceFree) {
  testing::TempHome home;
  const fs::path folder = home.path() / ".lavoro-1";
  {
    LockedFolder held(folder);
    ASSERT_TRUE(held.made());
    home.write(".lavoro-1/dentro", "x");
    EXPECT_FALSE(removeIfFree(folder));
    EXPECT_FALSE(LockedFolder(folder).made());  // it exists already
  }
  EXPECT_FALSE(removeIfFree(folder, [] { return false; }));
  EXPECT_TRUE(fs::exists(folder / "dentro"));
  EXPECT_TRUE(removeIfFree(folder));
  EXPECT_FALSE(fs::exists(folder));
  // A link to a folder is never followed.
  fs::create_directories(home.path() / "altrove");
  fs::create_directory_symlink(home.path() / "altrove", home.path() / ".lavoro-2");
  EXPECT_FALSE(removeIfFree(home.path() / ".lavoro-2"));
  EXPECT_TRUE(fs::exists(home.path() / "altrove"));
}

TEST(FileLock, GivesUpAfterItsLimitWhileAnotherHolderKeepsTheLock) {
  testing::TempHome home;
  const fs::path path = home.path() / "x.lock";
  {
    FileLock holder(path, FileLock::Wait::kBlock);
    ASSERT_TRUE(holder.held());
    FileLock waiter(path, std::chrono::milliseconds(200));
    EXPECT_FALSE(waiter.held());
  }
  FileLock free(path, std::chrono::milliseconds(200));
  EXPECT_TRUE(free.held());
  fs::create_directories(home.path() / "folder.lock");
  EXPECT_FALSE(FileLock(home.path() / "folder.lock", std::chrono::milliseconds(200)).held());
}

}  // namespace
}  // namespace zirta::platform
