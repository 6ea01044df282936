/*
 * Prepares bundles for tests: Info.plist values, copies of the built bundle, or minimal
 * hand-written bundles. It also computes a per-entry digest of a folder tree, for comparing two
 * trees.
 */
#include "testing/test_bundle.h"

#include <sys/stat.h>

#include <fstream>

#include "testing/temp_home.h"
#include "zirta/platform/files.h"
#include "zirta/platform/process.h"
#include "zirta/update/code_signature.h"

namespace zirta::testing {

namespace fs = std::filesystem;

// The build number becomes the version string: build 42 with the defaults gives version "42" and
// short version "1.0".
BundleInfo bundleValues(int64_t build, const std::string& channel, const std::string& version) {
  BundleInfo info;
  info.identifier = std::string(kBundleIdentifier);
  info.shortVersion = version;
  info.version = std::to_string(build);
  info.channel = channel;
  return info;
}

void setBundleInfo(const fs::path& app, const BundleInfo& info) {
  platform::writeFileAtomically(app / "Contents" / "Info.plist", bundleInfoXML(info));
}

// With cp -R, an existing destination folder receives the bundle inside it, so the destination
// should not exist yet. Info.plist is written only after a successful copy.
bool copyBuiltBundle(const fs::path& destination, const BundleInfo& info) {
  fs::create_directories(destination.parent_path());
  platform::ProcessResult copied = platform::runProcess(
      "/bin/cp", {"-R", "--preserve=mode", builtBundle().string(), destination.string()}, 120);
  if (!copied.started || copied.status != 0) return false;
  setBundleInfo(destination, info);
  return true;
}

void writeSmallBundle(const fs::path& app, const BundleInfo& info) {
  fs::create_directories(app / "Contents" / "MacOS");
  fs::create_directories(app / "Contents" / "Resources" / "Web");
  setBundleInfo(app, info);
  const fs::path executable = bundleExecutable(app);
  std::ofstream(executable) << "#!/bin/sh\nexit 0\n";
  // Adds only the owner's execute bit to the mode the file was created with.
  fs::permissions(executable, fs::perms::owner_exec, fs::perm_options::add);
  std::ofstream(app / "Contents" / "Resources" / "Web" / "index.html") << "<p>Orlea</p>\n";
}

std::map<std::string, std::string> treeDigest(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string relative = it->path().lexically_relative(folder).generic_string();
    // symlink_status describes the link itself, so links are recorded by their target and never
    // followed.
    const fs::file_status status = it->symlink_status();
    if (fs::is_symlink(status)) {
      out[relative] = "-> " + fs::read_symlink(it->path()).string();
    } else if (fs::is_regular_file(status)) {
      // The mode is printed as a decimal number of the permission bits, so 0644 appears as 420.
      out[relative] = sha256Hex(platform::readFile(it->path()).value_or("")) + " " +
                      std::to_string(static_cast<int>(status.permissions()));
    } else {
      out[relative] = fs::is_directory(status) ? "folder" : "other";
    }
  }
  return out;
}

}  // namespace zirta::testing
