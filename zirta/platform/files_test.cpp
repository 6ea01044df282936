#include "zirta/platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <filesystem>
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

TEST(Files, AWriteRemovesOnlyItsOwnTemporariesLeftForOverAnHour) {
  testing::TempHome home;
  const fs::path target = home.path() / "letture.json";
  const auto old = [&](const std::string& name) {
    home.write(name, "x");
    const time_t hourAndMinuteAgo = time(nullptr) - 3660;
    utimbuf times{hourAndMinuteAgo, hourAndMinuteAgo};
    ASSERT_EQ(utime((home.path() / name).c_str(), &times), 0);
  };
  old("letture.json.tmp-a1B2c3");              // ours, killed long ago
  home.write("letture.json.tmp-d4E5f6", "x");  // ours, maybe still being written
  old("altro.json.tmp-a1B2c3");                // another file's
  old("letture.json.tmp-lungo12");             // not a name mkstemp gives
  ASSERT_TRUE(writeFileAtomically(target, "{}"));
  EXPECT_EQ(readFile(target), "{}");
  EXPECT_FALSE(fs::exists(home.path() / "letture.json.tmp-a1B2c3"));
  for (const char* kept :
       {"letture.json.tmp-d4E5f6", "altro.json.tmp-a1B2c3", "letture.json.tmp-lungo12"}) {
    EXPECT_TRUE(fs::exists(home.path() / kept)) << kept;
  }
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
