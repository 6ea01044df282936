/*
 * Moves files from the old Library folders into the XDG places without ever replacing a file
 * already there. moveOldPlaces checks whether there is anything to move and takes the preference
 * store's lock. It then moves the preference file and its kept copies, then the files of the old
 * data folder. Each file goes through moveFile, which tries the new name and then numbered
 * .vecchio names. Each attempt uses placeFile, which renames without replacing or, across file
 * systems, copies through copyIntoPlace. Every outcome is counted in one MovedFiles.
 */
#include "zirta/platform/old_places.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/platform/file_lock.h"

namespace zirta::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOldPreferences = "local.orlea.zirta.json";
constexpr std::string_view kPreferences = "preferences.json";
// The files the scene rebuilds whenever they are missing.
constexpr std::array<std::string_view, 3> kCaches = {"zirta.json", "stelle.json",
                                                     "costellazioni.json"};
// How long a start waits for another process that holds the store's lock.
constexpr auto kLockLimit = std::chrono::seconds(10);

// kTaken means the name already exists, which makes moveFile try the next kept name instead of
// giving up.
enum class Placed { kMoved, kTaken, kFailed };

// Makes a rename or link inside the folder durable; a folder that cannot be opened, or a failing
// fsync, is ignored.
void syncFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Copies until read returns 0, retrying calls interrupted by a signal and finishing partial
// writes. A write that returns 0 counts as failure, so the loop cannot spin.
bool copyBytes(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

// Another file system: a synced copy linked into place (a link never replaces a name), then
// the old file removed.
Placed copyIntoPlace(const fs::path& from, const fs::path& to) {
  // O_NOFOLLOW refuses a link at the old name. O_NONBLOCK keeps the open of a FIFO from blocking
  // before fstat can reject anything that is not a regular file.
  int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return Placed::kFailed;
  struct stat st;
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return Placed::kFailed;
  }
  // mkstemp replaces the XXXXXX with a unique suffix beside the target, so the copy lies on the
  // target's file system where link can name it. The .tmp- part is what isTemporary skips on a
  // later run.
  std::string temp = to.string() + ".tmp-XXXXXX";
  int out = ::mkstemp(temp.data());
  if (out < 0) {
    ::close(in);
    return Placed::kFailed;
  }
  // The permission bits, including setuid, setgid and sticky, are copied before the data is
  // synced. The close of the copy is checked as well, since close can report a late write error.
  bool ok = copyBytes(in, out) && ::fchmod(out, st.st_mode & 07777) == 0 && ::fsync(out) == 0;
  ok = ::close(out) == 0 && ok;
  ::close(in);
  Placed placed = Placed::kFailed;
  if (ok) {
    // link fails with EEXIST instead of replacing, so a file that appeared at the target in the
    // meantime wins; any other link error gives kFailed.
    if (::link(temp.c_str(), to.c_str()) == 0) {
      placed = Placed::kMoved;
    } else if (errno == EEXIST) {
      placed = Placed::kTaken;
    }
  }
  ::unlink(temp.c_str());
  // The temporary name is gone either way: after a link the data lives on under the target name,
  // otherwise it is discarded.
  if (placed != Placed::kMoved) return placed;
  // The old file is removed only after the new folder entry is synced, so a crash in between
  // leaves two copies rather than none.
  syncFolder(to.parent_path());
  ::unlink(from.c_str());
  return Placed::kMoved;
}

// Moves the regular file `from` to the free name `to`.
Placed placeFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // A failure here is not checked; the rename or copy that follows then fails and reports kFailed.
  fs::create_directories(to.parent_path(), ec);
  // RENAME_NOREPLACE makes the rename fail with EEXIST when the target exists. On success both
  // folders are synced, since both of their entries changed.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    syncFolder(to.parent_path());
    syncFolder(from.parent_path());
    return Placed::kMoved;
  }
  if (errno == EEXIST) return Placed::kTaken;
  // EXDEV: another file system; EINVAL: one that cannot rename without replacing.
  if (errno == EXDEV || errno == EINVAL) return copyIntoPlace(from, to);
  return Placed::kFailed;
}

// Counts each file exactly once: moved to its own name, kept under a .vecchio name, or left where
// it was.
void moveFile(const fs::path& from, const fs::path& to, MovedFiles& result) {
  switch (placeFile(from, to)) {
    case Placed::kMoved:
      ++result.moved;
      return;
    case Placed::kFailed:
      ++result.left;
      return;
    case Placed::kTaken:
      break;
  }
  // The file at the new place is the one in use: the old one is kept beside it.
  for (int n = 1; n <= 99; ++n) {
    // Tries .vecchio, then .vecchio-2 up to .vecchio-99. With .vecchio already taken, the file
    // lands at .vecchio-2; with all 99 taken, it is counted as left.
    const std::string suffix = n == 1 ? ".vecchio" : ".vecchio-" + std::to_string(n);
    switch (placeFile(from, to.string() + suffix)) {
      case Placed::kMoved:
        ++result.kept;
        return;
      case Placed::kFailed:
        ++result.left;
        return;
      case Placed::kTaken:
        continue;
    }
  }
  ++result.left;
}

bool isRegular(const fs::directory_entry& entry) {
  std::error_code ec;
  // is_regular_file follows links, so the symlink test is what keeps a link to a regular file from
  // being moved.
  return entry.is_regular_file(ec) && !entry.is_symlink(ec);
}

// Matches .tmp- anywhere in the name, the pattern copyIntoPlace gives its temporary files.
bool isTemporary(const std::string& name) { return name.find(".tmp-") != std::string::npos; }

void movePreferences(const fs::path& folder, const fs::path& to, MovedFiles& result) {
  std::error_code ec;
  // A missing folder sets ec and leaves the loop empty.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // The file itself and its kept copies: ".corrupt", ".corrupt-YYYYMMDD-HHMMSS".
    if (!name.starts_with(kOldPreferences) || isTemporary(name) || !isRegular(entry)) continue;
    const std::string rest = name.substr(kOldPreferences.size());
    // Accepts the exact name, or the name followed by text beginning .corrupt. For example
    // local.orlea.zirta.json.corrupt-2 goes to preferences.json.corrupt-2, while
    // local.orlea.zirta.jsonx is skipped.
    if (!rest.empty() && !rest.starts_with(".corrupt")) continue;
    moveFile(entry.path(), to / (std::string(kPreferences) + rest), result);
  }
}

void moveData(const fs::path& old, const OwnPlaces& places, MovedFiles& result) {
  std::error_code ec;
  std::vector<fs::path> files;
  std::vector<fs::path> folders;
  // The whole tree is listed before anything moves, so the walk never meets its own renames.
  for (auto it = fs::recursive_directory_iterator(old, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    // The walker does not enter a linked folder. Such a link is neither recorded for removal nor,
    // failing isRegular, moved.
    if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
      folders.push_back(entry.path());
    } else if (isRegular(entry) && !isTemporary(entry.path().filename().string())) {
      files.push_back(entry.path());
    }
  }
  for (const fs::path& file : files) {
    const fs::path relative = file.lexically_relative(old);
    bool cache = false;
    // Only the three cache names at the top of the old folder go to the cache folder. stelle.json
    // does, while stelle-storia.json or sub/zirta.json goes to the data folder.
    for (std::string_view name : kCaches) cache = cache || relative == fs::path(name);
    moveFile(file, (cache ? places.cache : places.data) / relative, result);
  }
  // Deepest first; a folder that still holds something stays.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) ::rmdir(it->c_str());
  ::rmdir(old.c_str());
}

}  // namespace

MovedFiles moveOldPlaces(const fs::path& home, const OwnPlaces& places) {
  MovedFiles result;
  std::error_code ec;
  const fs::path oldPreferences = home / "Library/Preferences";
  const fs::path oldData = home / "Library/Application Support/Orlea";
  // Only the file and its .corrupt copy are looked for, so timestamped .corrupt- copies alone,
  // with no data folder, do not start a run.
  const bool preferences = fs::exists(oldPreferences / kOldPreferences, ec) ||
                           fs::exists(oldPreferences / (std::string(kOldPreferences) + ".corrupt"));
  // A linked old data folder is not moved.
  const bool data = fs::is_directory(oldData, ec) && !fs::is_symlink(oldData, ec);
  if (!preferences && !data) return result;
  // The settings folder must exist before the lock file can be made in it.
  fs::create_directories(places.config, ec);
  FileLock lock(places.config / "preferences.lock",
                std::chrono::duration_cast<std::chrono::milliseconds>(kLockLimit));
  // Without the lock within ten seconds nothing is moved and every count stays zero; the files
  // stay, so a later start tries again.
  if (!lock.held()) return result;
  movePreferences(oldPreferences, places.config, result);
  if (data) moveData(oldData, places, result);
  return result;
}

}  // namespace zirta::platform
