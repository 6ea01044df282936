// An installation trusts nothing it downloads until it has been checked twice: the image must
// match the digest of a manifest signed with the build's release key, and the bundle inside must
// be signed by the running copy's own team (swapInstalled checks its staged copy once more). In
// between, the archive reader admits only a plain bundle before tar unpacks anything.
#include "zirta/update/remote_updater.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>
#include <vector>

#include "zirta/core/settings.h"
#include "zirta/core/text_pattern.h"
#include "zirta/platform/download.h"
#include "zirta/platform/file_lock.h"
#include "zirta/platform/files.h"
#include "zirta/platform/home.h"
#include "zirta/platform/preferences.h"
#include "zirta/tides/notify.h"
#include "zirta/update/code_signature.h"
#include "zirta/update/local_update.h"
#include "zirta/update/release_archive.h"
#include "zirta/update/release_manifest.h"
#include "zirta/update/texts.h"

#ifndef ZIRTA_UPDATE_SITE
#define ZIRTA_UPDATE_SITE ""
#endif
#ifndef ZIRTA_RELEASE_PUBLIC_KEY
#define ZIRTA_RELEASE_PUBLIC_KEY ""
#endif

namespace zirta {

namespace texts = update_texts;

namespace {

namespace fs = std::filesystem;

constexpr const char* kDownloadPath = "/projects/orlea/download/";
constexpr const char* kManifestName = "latest.json";

// A version piece as a whole number; 0 when it is not one or does not fit.
int64_t versionPiece(std::string_view piece) {
  const bool plus = !piece.empty() && piece.front() == '+';
  if (plus) piece.remove_prefix(1);
  if (piece.empty() || (plus && piece.front() == '-')) return 0;
  int64_t value = 0;
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size()) return 0;
  return value;
}

std::vector<int64_t> versionPieces(std::string_view version) {
  std::vector<int64_t> out;
  size_t start = 0;
  while (start <= version.size()) {
    size_t dot = version.find('.', start);
    if (dot == std::string_view::npos) dot = version.size();
    if (dot > start) out.push_back(versionPiece(version.substr(start, dot - start)));
    start = dot + 1;
  }
  return out;
}

}  // namespace

RemoteUpdater::RemoteUpdater(std::string site, std::string key, RunningCopy copy,
                             std::filesystem::path home)
    : manifest(site + kDownloadPath + kManifestName),
      downloadPrefix(site + kDownloadPath),
      publicKey(std::move(key)),
      copy_(std::move(copy)),
      home_(std::move(home)),
      current_(shortVersion(copy_.bundle)) {}

RemoteUpdater& RemoteUpdater::shared() {
  static RemoteUpdater updater(ZIRTA_UPDATE_SITE, ZIRTA_RELEASE_PUBLIC_KEY, RunningCopy::current(),
                               platform::home());
  return updater;
}

std::optional<RemoteUpdater::Release> RemoteUpdater::available() const {
  std::lock_guard guard(stateMutex_);
  return available_;
}

std::string RemoteUpdater::status() const {
  std::lock_guard guard(stateMutex_);
  return status_;
}

bool RemoteUpdater::busy() const {
  std::lock_guard guard(stateMutex_);
  return busy_;
}

bool RemoteUpdater::enabled() const { return copy_.channel == kReleaseChannel; }

void RemoteUpdater::setStatus(std::string text) {
  std::lock_guard guard(stateMutex_);
  status_ = std::move(text);
}

bool RemoteUpdater::err(std::string_view text) {
  std::lock_guard guard(stateMutex_);
  status_ = std::string(text);
  busy_ = false;
  return false;
}

bool RemoteUpdater::newer(std::string_view version, std::string_view than) {
  const std::vector<int64_t> a = versionPieces(version);
  const std::vector<int64_t> b = versionPieces(than);
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const int64_t x = i < a.size() ? a[i] : 0;
    const int64_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

std::optional<RemoteUpdater::Release> RemoteUpdater::verify(std::string_view bytes) const {
  return readReleaseManifest(bytes, downloadPrefix, publicKey);
}

std::optional<std::string> RemoteUpdater::fetch(const std::string& url, double timeout,
                                                size_t maxBytes) const {
  return platform::download({url, timeout, maxBytes, "Orlea/" + current_});
}

void RemoteUpdater::check() {
  if (!enabled()) return;
  auto bytes = fetch(manifest, limits.manifestTimeout, kMaxReleaseManifestBytes);
  auto release = bytes ? verify(*bytes) : std::nullopt;
  if (!release) {
    setStatus(std::string(texts::kNoRelease));
    return;
  }
  if (!newer(release->version, current_)) {
    std::lock_guard guard(stateMutex_);
    available_.reset();
    status_ = fill(texts::kUpToDate, {current_});
    return;
  }
  bool announced = false;
  {
    std::lock_guard guard(stateMutex_);
    announced = available_ && available_->version == release->version;
    available_ = *release;
    status_ = fill(texts::kAvailable, {release->version});
  }
  if (announced) return;
  const Settings settings = Settings::current(platform::Preferences(home_));
  deliver(fill(texts::kReadyTitle, {release->version}),
          release->notes.empty() ? std::string(texts::kReadyBody) : release->notes, settings,
          nullptr, home_, {platform::Urgency::kLow, tide_texts::kUpdateCategory, "", false});
}

bool RemoteUpdater::install() {
  std::lock_guard installing(lock);
  std::optional<Release> release;
  {
    std::lock_guard guard(stateMutex_);
    if (!available_ || busy_) return false;
    // The check may replace `available` meanwhile: this installation keeps its own copy.
    release = available_;
    busy_ = true;
    status_ = fill(texts::kDownloading, {release->version});
  }
  auto bytes = fetch(release->url, limits.imageTimeout, limits.maxImageBytes);
  if (!bytes) return err(texts::kDownloadFailed);
  if (sha256Hex(*bytes) != release->sha256) return err(texts::kDigestMismatch);

  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  removeStaleStaging(temporary, kReleaseWorkingPrefix);
  const fs::path working = temporary / (std::string(kReleaseWorkingPrefix) + newUUID());
  // Locked while in use, as the staging folder beside the target is.
  const platform::LockedFolder lock(working);
  if (error || !lock.made()) {
    return err(std::string(texts::kWorkingFolderFailed) + working.string() +
               (error ? ": " + error.message() : ""));
  }
  fs::permissions(working, fs::perms::owner_all, error);
  // Detaching removes the unpacked copy, and the image with it: nothing reads it again.
  auto detach = [&] {
    std::error_code ignored;
    fs::remove_all(working, ignored);
  };
  const fs::path mount = working / "mnt";
  const fs::path image = working / "Orlea.dmg";
  if (!fs::create_directory(mount, error)) {
    detach();
    return err(std::string(texts::kWorkingFolderFailed) + mount.string() +
               (error ? ": " + error.message() : ""));
  }
  if (!platform::writeFileAtomically(image, *bytes, 0600)) {
    detach();
    return err(texts::kImageNotWritten);
  }
  const bool attached = attachReleaseImage(*bytes, image, mount);
  bytes.reset();
  if (!attached) {
    detach();
    return err(texts::kImageUnopenable);
  }
  const fs::path mounted = mount / kBundleName;
  // The bundle must be this program, of the version the manifest names, signed by the running
  // copy's own team; the cheap tests first, the signatures (every byte hashed) last.
  const auto info = readBundleInfo(mounted);
  std::optional<std::string> ours;
  bool expected = info && info->identifier.value_or("") == copy_.identifier &&
                  info->shortVersion == release->version;
  if (expected) {
    ours = signingTeam(copy_.bundle);
    const auto theirs = ours ? signingTeam(mounted) : std::nullopt;
    expected = ours && theirs && *theirs == *ours;
  }
  if (!expected) {
    detach();
    return err(texts::kUnexpectedVersion);
  }
  if (auto problem = swapInstalled(mounted, copy_, home_, ours)) {
    detach();
    return err(*problem);
  }
  detach();
  std::lock_guard guard(stateMutex_);
  status_ = fill(texts::kInstalled, {release->version});
  busy_ = false;
  return true;
}

}  // namespace zirta
