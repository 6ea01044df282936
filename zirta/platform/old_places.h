// Moving our own files from the places the program used before it followed the XDG base
// directories: ~/Library/Preferences/local.orlea.zirta.json (with the copies of a malformed file
// kept aside beside it) to the settings folder as preferences.json, and everything under
// ~/Library/Application Support/Orlea to the data folder, except the scene's rebuildable caches,
// which go to the cache folder. Nothing is lost: each file is renamed where both places share a
// file system, else copied, synced and linked into place before the old one is removed; a file
// already at the new place wins and the old one is kept beside it as NAME.vecchio. Runs under
// the preference store's lock, so two processes starting at once never move a file twice.
#pragma once

#include <cstddef>
#include <filesystem>

#include "zirta/platform/home.h"

namespace zirta::platform {

// What one run of moveOldPlaces did.
struct MovedFiles {
  size_t moved = 0;  // files now at their new name
  size_t kept = 0;   // files kept as NAME.vecchio beside a newer one at the new place
  size_t left = 0;   // files that could not be moved and stay where they were
};

// Moves into `places` what the old places under `home` hold, creating the folders it needs; the
// old folder of our data is removed once empty. Leftover temporary files of killed writers
// (NAME.tmp-*) and anything that is not a regular file stay where they are. Cheap when there is
// nothing to move: two checks of a name, nothing created.
MovedFiles moveOldPlaces(const std::filesystem::path& home, const OwnPlaces& places);

}  // namespace zirta::platform
