// Swapping a bundle in place. A rename never crosses file systems, so the new copy is staged
// beside its target, not in the temporary folder. The staged copy, not the source, is what gets
// checked: a build rewritten between the caller's check and the copy is caught here. The
// exchange (renameat2 with RENAME_EXCHANGE) replaces the whole folder at once, so a process
// starting from the target path sees either the old copy or the new one. Processes already
// running from the old copy keep their files: the old folder is only moved aside, and a later
// call removes it once no process runs its executable.
#include "zirta/update/local_update.h"

#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "zirta/core/text_pattern.h"
#include "zirta/platform/files.h"
#include "zirta/platform/file_lock.h"
#include "zirta/platform/notifications.h"
#include "zirta/platform/process.h"
#include "zirta/update/code_signature.h"
#include "zirta/update/texts.h"

namespace zirta {

namespace texts = update_texts;

namespace {

namespace fs = std::filesystem;

constexpr const char* kStagingPrefix = ".OrleaUpdate-";
constexpr const char* kOldCopyMarker = ".precedente-";
constexpr const char* kCopyTool = "/bin/cp";
constexpr double kCopyLimit = 300;
constexpr auto kRelaunchDelay = std::chrono::milliseconds(1500);
constexpr const char* kReplaceOption = "--gapplication-replace";

std::string oldCopyPrefix() { return "." + std::string(kBundleName) + kOldCopyMarker; }

// True when some process's executable lies inside `folder`.
bool runsFrom(const fs::path& folder) {
  // The kernel names executables by their real path.
  std::error_code error;
  const std::string prefix = fs::weakly_canonical(folder, error).string() + "/";
  if (error) return true;
  for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    fs::path exe = fs::read_symlink(it->path() / "exe", unreadable);
    if (!unreadable && exe.string().starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

std::string newUUID() {
  unsigned char bytes[16];
  if (sodium_init() < 0) std::abort();
  randombytes_buf(bytes, sizeof bytes);
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

bool runTool(const std::string& path, const std::vector<std::string>& args, double limit) {
  platform::ProcessOptions options;
  options.captureStandardError = false;
  options.awaitOutputAfterTimeout = false;
  platform::ProcessResult result = platform::runProcess(path, args, limit, options);
  return result.started && !result.timedOut && result.status == 0;
}

void removeStaleStaging(const fs::path& folder, std::string_view prefix) {
  std::error_code error;
  std::vector<fs::path> found;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().starts_with(prefix)) found.push_back(it->path());
  }
  // A staging folder may hold an old copy a swap moved aside just before its run was killed;
  // while a process still runs from it, it stays.
  for (const fs::path& staging : found) {
    (void)platform::removeIfFree(staging, [&] { return !runsFrom(staging); });
  }
}

void removeStaleStaging(const fs::path& folder) { removeStaleStaging(folder, kStagingPrefix); }

void removeUpdateLeftovers(const RunningCopy& copy, const fs::path& home) {
  const fs::path folder = appTarget(copy, home).parent_path();
  removeStaleStaging(folder);
  removeOldCopies(folder);
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  if (!error) removeStaleStaging(temporary, kReleaseWorkingPrefix);
}

void removeOldCopies(const fs::path& folder) {
  const std::string prefix = oldCopyPrefix();
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!it->path().filename().string().starts_with(prefix)) continue;
    if (runsFrom(it->path())) continue;
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
}

std::optional<std::string> swapInstalled(const fs::path& source, const RunningCopy& copy,
                                         const fs::path& home,
                                         const std::optional<std::string>& team) {
  const fs::path target = appTarget(copy, home);
  const fs::path folder = target.parent_path();
  std::error_code error;
  fs::create_directories(folder, error);
  removeOldCopies(folder);
  removeStaleStaging(folder);

  const std::string uuid = newUUID();
  const fs::path staging = folder / (kStagingPrefix + uuid);
  // Locked while in use: a run killed meanwhile leaves a folder the next one knows is free.
  const platform::LockedFolder lock(staging);
  if (!lock.made()) return std::string(texts::kWorkingFolderFailed) + staging.string();
  auto fail = [&](std::string why) -> std::optional<std::string> {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return why;
  };
  const fs::path staged = staging / kBundleName;
  if (!runTool(kCopyTool,
               {"-R", "--no-preserve=all", "--preserve=mode", source.string(), staged.string()},
               kCopyLimit)) {
    return fail(std::string(texts::kCopyFailed));
  }
  const auto ours = team ? team : signingTeam(copy.bundle);
  const auto theirs = signingTeam(staged);
  if (!ours || !theirs || *ours != *theirs) return fail(std::string(texts::kStagedCopyUnsigned));

  if (fs::exists(fs::symlink_status(target, error))) {
    if (auto failure = platform::swapEntries(staged, target)) {
      return fail(std::string(texts::kSwapFailed) + ": " + *failure);
    }
    // The old copy now sits in the staging folder; keep it beside the target while it runs.
    const fs::path old = folder / (oldCopyPrefix() + uuid);
    fs::rename(staged, old, error);
    if (error) return std::nullopt;
  } else if (auto failure = platform::moveToFreePlace(staged, target)) {
    return fail(std::string(texts::kSwapFailed) + ": " + *failure);
  }
  fs::remove(staging, error);
  removeOldCopies(folder);
  return std::nullopt;
}

bool localUpdateIfNewer(const RunningCopy& copy, const fs::path& home, std::ostream& out) {
  if (copy.channel != kLocalChannel || copy.bundle.empty()) return false;
  // $HOME may lead through a symbolic link while /proc/self/exe never does.
  const fs::path installed = installedApp(home);
  std::error_code a, b;
  if (fs::weakly_canonical(copy.bundle, a) != fs::weakly_canonical(installed, b) || a || b) {
    return false;
  }
  removeOldCopies(installed.parent_path());
  const fs::path build = localBuild(home);
  std::error_code error;
  if (!fs::exists(build, error)) return false;
  const int64_t oldNumber = buildNumber(installed);
  const int64_t newNumber = buildNumber(build);
  if (oldNumber >= newNumber) return false;
  auto info = readBundleInfo(build);
  if (!info || info->channel != kLocalChannel) return false;
  const std::string number = std::to_string(newNumber);
  const auto buildTeam = signingTeam(build);
  const auto installedTeam = signingTeam(installed);
  if (!buildTeam || !installedTeam || *buildTeam != *installedTeam) {
    out << fill(texts::kLocalUpdateForeignSignature, {number}) << "\n";
    return false;
  }
  if (auto problem = swapInstalled(build, copy, home, installedTeam)) {
    out << texts::kLocalUpdateFailed << *problem << "\n";
    return false;
  }
  out << fill(texts::kLocalUpdateInstalled, {number, std::to_string(oldNumber)}) << "\n";
  return true;
}

bool relaunchOpenScene(const fs::path& home) {
  // The agent never owns the window's name, so whoever owns it is another process.
  const std::string name(kBundleIdentifier);
  if (!platform::nameHasOwner(name)) return false;
  platform::askToQuit(name);
  std::this_thread::sleep_for(kRelaunchDelay);
  return platform::startDetached(bundleExecutable(installedApp(home)).string(), {kReplaceOption});
}

bool relaunchSelf(const RunningCopy& copy, const fs::path& home) {
  return platform::startDetached(bundleExecutable(appTarget(copy, home)).string(),
                                 {kReplaceOption});
}

}  // namespace zirta
