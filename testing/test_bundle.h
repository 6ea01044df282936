// Application bundles for tests: copies of the bundle the build assembled, or small hand-made
// ones, with chosen Info.plist values, signed with throw-away keys made by the test.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "zirta/update/bundle.h"

namespace zirta::testing {

// The values of a test bundle's Info.plist.
BundleInfo bundleValues(int64_t build, const std::string& channel = "local",
                        const std::string& version = "1.0");

// Replaces the Info.plist of the bundle at `app` by one holding `info`.
void setBundleInfo(const std::filesystem::path& app, const BundleInfo& info);

// Copies the bundle assembled by the build to `destination` (its folders made), keeping the
// files' modes, and gives it `info`. False when the copy fails.
bool copyBuiltBundle(const std::filesystem::path& destination, const BundleInfo& info);

// Makes a small bundle at `app`: Info.plist with `info`, an executable and a data file.
void writeSmallBundle(const std::filesystem::path& app, const BundleInfo& info);

// Every entry under `folder` (not following links) with what it holds: a file's SHA-256 and mode,
// a link's target, a folder. Equal results mean equal trees, byte for byte.
std::map<std::string, std::string> treeDigest(const std::filesystem::path& folder);

}  // namespace zirta::testing
