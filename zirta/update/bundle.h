// The application bundle: where the running copy lives, the places an update comes from and goes
// to, and the values of a bundle's Contents/Info.plist. The running copy is fixed once, at start,
// from /proc/self/exe, so that after a copy is swapped in under the same path every later read
// sees the new files. Pure functions over values and read-only file access; thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zirta {

inline constexpr std::string_view kBundleIdentifier = "local.orlea.zirta";
inline constexpr std::string_view kBundleName = "Orlea Zirta.app";
inline constexpr std::string_view kLocalChannel = "local";
inline constexpr std::string_view kReleaseChannel = "release";

// The values of an Info.plist this program reads; each is empty when the key is missing or its
// value is not text.
struct BundleInfo {
  std::optional<std::string> identifier;    // CFBundleIdentifier
  std::optional<std::string> shortVersion;  // CFBundleShortVersionString
  std::optional<std::string> version;       // CFBundleVersion, the build number as text
  std::optional<std::string> channel;       // OrleaChannel
};

// Reads the bytes of an Info.plist (XML or binary). Nothing when they are not a property list
// whose top is a dictionary.
std::optional<BundleInfo> parseBundleInfo(std::string_view bytes);

// The Info.plist of the bundle at `app` ("{app}/Contents/Info.plist"); nothing when it cannot be
// read or parsed.
std::optional<BundleInfo> readBundleInfo(const std::filesystem::path& app);

// The XML property list with the four values, those that are present; what the build writes and
// what tests use to renumber a bundle.
std::string bundleInfoXML(const BundleInfo& info);

// A build number text read as a decimal whole number with an optional leading sign; 0 when it is
// missing, not a number, or does not fit.
int64_t buildNumberOf(const std::optional<std::string>& text);

// The build number (CFBundleVersion) of the bundle at `app`, 0 when it cannot be read.
int64_t buildNumber(const std::filesystem::path& app);
// The short version (CFBundleShortVersionString) of the bundle at `app`, "0" when missing.
std::string shortVersion(const std::filesystem::path& app);

// The copy of the program that runs, as it was at start.
struct RunningCopy {
  // The executable's absolute path; empty when it cannot be known.
  std::filesystem::path executable;
  // The bundle folder holding Contents/MacOS/{executable}; for an executable outside a bundle
  // (a build folder) the folder that holds it.
  std::filesystem::path bundle;
  // OrleaChannel of the bundle's Info.plist at start; "local" when absent or not text.
  std::string channel = std::string(kLocalChannel);
  // CFBundleIdentifier at start; empty when absent.
  std::string identifier;

  // The copy whose executable is at `executable`, reading its bundle's Info.plist.
  static RunningCopy at(const std::filesystem::path& executable);
  // This process's copy, from /proc/self/exe, read on first use and then kept for the life of
  // the process. Call it early (the command line does) so that it sees the files as they were
  // at start.
  static const RunningCopy& current();
};

// The channel the running copy was built for ("local", "release" or another value, which
// neither updates nor installs the agent).
inline const std::string& orleaChannel(const RunningCopy& copy) { return copy.channel; }

// Where the installed copy lives: "{home}/Applications/Orlea Zirta.app".
std::filesystem::path installedApp(const std::filesystem::path& home);
// Where a newer local build is looked for:
// "{home}/Documents/Orlea/Fase0/build.noindex/Orlea Zirta.app".
std::filesystem::path localBuild(const std::filesystem::path& home);

// Where an update of `copy` must be put: the installed copy in the local channel or when the
// copy runs from a mounted image or a read-only place, else the running bundle itself.
std::filesystem::path appTarget(const RunningCopy& copy, const std::filesystem::path& home);

// The executable inside the bundle at `app`.
std::filesystem::path bundleExecutable(const std::filesystem::path& app);

// True when `path` lies on a mounted image: it contains "/AppTranslocation/" or begins with
// "/Volumes/".
bool onMountedImage(const std::filesystem::path& path);

}  // namespace zirta
