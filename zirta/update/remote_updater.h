// Updates of a release-channel copy from the download site: a small signed manifest names the
// newest version, the address of its image and the image's SHA-256. check() fetches and verifies
// the manifest and announces a newer version once; install() downloads the image, checks its
// digest and its archive, unpacks it, checks the bundle inside (identifier, version and signing
// team) and swaps it in place of the running copy's target.
//
// Thread-safe: `available`, `status` and `busy` sit under a mutex of their own, so the scene may
// read them while a check or an installation runs; installations are serialised by `lock`, which
// one holds for minutes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "zirta/update/bundle.h"
#include "zirta/update/release_manifest.h"

namespace zirta {

class RemoteUpdater {
 public:
  // A release a manifest names (release_manifest.h).
  using Release = zirta::Release;

  // An updater for the site `site` (an origin such as "https://orlea.example"), trusting manifests
  // signed by `publicKey` (44 Base64 characters; empty or malformed: every manifest is refused),
  // for the running copy `copy` of the user whose home is `home`.
  RemoteUpdater(std::string site, std::string publicKey, RunningCopy copy,
                std::filesystem::path home);

  // The one instance of the program: the build's site and key, this process's copy and home.
  static RemoteUpdater& shared();

  // The addresses of the manifest and of the folder every image must lie in.
  const std::string manifest;
  const std::string downloadPrefix;
  const std::string publicKey;
  // Held for a whole installation.
  std::mutex lock;

  // How long and how much a download may take.
  struct Limits {
    double manifestTimeout = 15;
    double imageTimeout = 120;
    size_t maxImageBytes = kMaxReleaseImageBytes;
  } limits;

  // The newer release found by the last check; empty at start.
  std::optional<Release> available() const;
  // The last outcome for the user; empty at start.
  std::string status() const;
  // True while an installation runs.
  bool busy() const;

  // Only a release-channel copy looks for releases.
  bool enabled() const;
  // The running copy's short version, "0" when it has none.
  const std::string& current() const { return current_; }

  // Looks for a newer release (blocking on the network): sets `available` and `status`, and
  // announces a version not announced before by this instance with one notification. Does
  // nothing outside the release channel.
  void check();

  // Installs `available` (blocking, minutes for a large image). True when a new copy is in place;
  // false when there was nothing to install, another installation ran, or a step failed. The
  // outcome is in `status` either way.
  bool install();

  // True when `version` is newer than `than`: dotted whole numbers compared position by
  // position, a missing position or a piece that is not a whole number (or does not fit) counting
  // as 0.
  static bool newer(std::string_view version, std::string_view than);

  // The release a manifest describes, when it is well-formed, lies under downloadPrefix and is
  // signed with publicKey (readReleaseManifest).
  std::optional<Release> verify(std::string_view bytes) const;

  // The body of a GET of `url` within `timeout` seconds and `maxBytes`, or nothing.
  std::optional<std::string> fetch(const std::string& url, double timeout, size_t maxBytes) const;

 private:
  // Ends an installation with `text` as its status.
  bool err(std::string_view text);
  void setStatus(std::string text);

  const RunningCopy copy_;
  const std::filesystem::path home_;
  const std::string current_;

  mutable std::mutex stateMutex_;
  std::optional<Release> available_;
  std::string status_;
  bool busy_ = false;
};

}  // namespace zirta
