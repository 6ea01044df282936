// Where Thunderbird keeps its profiles (profiles.ini in the plain, snap and flatpak places) and
// what a profile's prefs.js says of the user: the identities' addresses and whether the global
// index is switched off. Pure functions and read-only file access; thread-safe.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zirta {

// More profiles than this in one profiles.ini are left out, with a problem line.
inline constexpr size_t kMaxThunderbirdProfiles = 32;

struct ThunderbirdProfile {
  std::filesystem::path folder;
  bool isDefault = false;
};

// The profiles `ini` (a profiles.ini) lists under `root` (its folder), the default first (the
// "[Install…] Default=" path, else the profile marked "Default=1"), then the others in file
// order. Relative paths are taken under `root`. At most `limit` profiles; `listed` receives how
// many the file names. Nothing is checked on disk.
std::vector<ThunderbirdProfile> profilesFromIni(std::string_view ini,
                                                const std::filesystem::path& root, size_t limit,
                                                size_t& listed);

// The folders that may hold a profiles.ini under `home`: ~/.thunderbird, then the snap and the
// flatpak places.
std::vector<std::filesystem::path> thunderbirdRoots(const std::filesystem::path& home);

// Every profile folder that root/profiles.ini lists and that is a real folder of its own: one
// that does not stand for the root of the file system, `home` or one of its ancestors (through
// a link or ".."). A missing profiles.ini is no problem; one that cannot be read, lists too many
// profiles or no valid one, and a profile that is no folder of its own, each add one Italian
// line to `problems`.
std::vector<ThunderbirdProfile> thunderbirdProfiles(const std::filesystem::path& root,
                                                    const std::filesystem::path& home,
                                                    std::vector<std::string>& problems);

struct ThunderbirdPrefs {
  std::vector<std::string> addresses;  // mail.identity.*.useremail, lower-cased, in file order
  bool indexerOff = false;             // mailnews.database.global.indexer.enabled is false
};

// What `prefsJs` (a prefs.js) says. Lines other than well-formed user_pref(NAME, VALUE) calls
// are skipped.
ThunderbirdPrefs prefsFromText(std::string_view prefsJs);

// The prefs.js of `profile`; empty when it is missing or unreadable.
ThunderbirdPrefs thunderbirdPrefs(const std::filesystem::path& profile);

}  // namespace zirta
