/*
 * Finds Thunderbird profiles and reads what their prefs.js says. profilesFromIni parses a
 * profiles.ini text into folders, default first, and counts every valid Profile group even past
 * its limit. thunderbirdProfiles reads root/profiles.ini under a size cap, calls profilesFromIni,
 * then keeps only the folders that isOwnFolder accepts, turning each trouble into one problem
 * line. prefsFromText scans prefs.js one line at a time, parses each user_pref call's arguments as
 * a two-element JSON array, and keeps the identity addresses and the indexer switch;
 * thunderbirdPrefs feeds it the file, read under its own cap.
 */
#include "zirta/sources/thunderbird_profiles.h"

#include <algorithm>
#include <optional>

#include "zirta/core/key_file.h"
#include "zirta/core/text_pattern.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/files.h"
#include "zirta/platform/json_limits.h"
#include "zirta/sources/texts.h"

namespace zirta {

namespace texts = source_texts;

namespace {

// Size caps handed to the file readers: 1 MiB for profiles.ini, 8 MiB for prefs.js.
constexpr size_t kIniLimit = size_t{1} << 20;
constexpr size_t kPrefsLimit = size_t{8} << 20;

// A missing Path gives an empty path, and a missing IsRelative counts as "1"; only the exact value
// "0" keeps Path as written. Example: root /r, Path=a.x and no IsRelative give /r/a.x. An absolute
// Path joined with operator/ replaces root anyway.
std::filesystem::path profileFolder(const KeyFileGroup& group, const std::filesystem::path& root) {
  std::filesystem::path path(group.get("Path").value_or(""));
  return group.get("IsRelative").value_or("1") == "0" ? path : root / path;
}

// True when `inner` is `outer` or lies inside it.
bool within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  // Compares whole path components, not characters: /home/u/p lies within /home/u because outer
  // runs out first, but /home/us does not, since component "us" differs from "u".
  auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return o == outer.end();
}

// A folder that stands for the root, the home folder or an ancestor of it would have us read
// far more than a profile: refused.
bool isOwnFolder(const std::filesystem::path& folder, const std::filesystem::path& home) {
  std::error_code ec;
  // A filesystem error, or a path that is not a directory (such as a Path that does not exist),
  // refuses the folder.
  if (!std::filesystem::is_directory(folder, ec)) return false;
  // canonical resolves symlinks and "..", so a link to / or to the home folder, or a Path of
  // ../.., is judged by where it really leads.
  std::filesystem::path real = std::filesystem::canonical(folder, ec);
  if (ec) return false;
  std::filesystem::path realHome = std::filesystem::weakly_canonical(home, ec);
  // If home cannot be normalised, it is compared as given.
  if (ec) realHome = home;
  // Refused when the folder is the filesystem root, or when it contains the real home, which
  // covers home itself and every ancestor of it.
  return real != real.root_path() && !within(realHome, real);
}

}  // namespace

std::vector<ThunderbirdProfile> profilesFromIni(std::string_view ini,
                                                const std::filesystem::path& root, size_t limit,
                                                size_t& listed) {
  std::vector<KeyFileGroup> groups = parseKeyFile(ini);
  std::optional<std::string> installDefault;
  for (const KeyFileGroup& g : groups) {
    // Only the first Install group that carries a Default key sets it; a group without one leaves
    // installDefault empty for the next group.
    if (g.name.starts_with("Install") && !installDefault) installDefault = g.get("Default");
  }
  std::vector<ThunderbirdProfile> profiles;
  listed = 0;
  for (const KeyFileGroup& g : groups) {
    // Groups not named Profile…, such as [General], and profiles with no Path or an empty one are
    // not counted at all.
    if (!g.name.starts_with("Profile") || !g.get("Path") || g.get("Path")->empty()) continue;
    // listed keeps counting past `limit`, so the caller can report how many profiles the file
    // names.
    ++listed;
    if (profiles.size() >= limit) continue;
    // When an Install default exists, every Default=1 line is ignored, and the raw Path strings
    // are compared before any joining with root.
    bool isDefault =
        installDefault ? *installDefault == *g.get("Path") : g.get("Default").value_or("0") == "1";
    profiles.push_back({profileFolder(g, root), isDefault});
  }
  // Stable, so defaults go first and both halves keep file order.
  std::stable_partition(profiles.begin(), profiles.end(),
                        [](const ThunderbirdProfile& p) { return p.isDefault; });
  // Only one default: the first one marked, should a file mark several.
  for (size_t i = 1; i < profiles.size(); ++i) profiles[i].isDefault = false;
  return profiles;
}

// Order matters: a caller scanning these roots in turn sees the plain folder's profiles before the
// snap and flatpak ones.
std::vector<std::filesystem::path> thunderbirdRoots(const std::filesystem::path& home) {
  return {home / ".thunderbird", home / "snap/thunderbird/common/.thunderbird",
          home / ".var/app/org.mozilla.Thunderbird/.thunderbird"};
}

std::vector<ThunderbirdProfile> thunderbirdProfiles(const std::filesystem::path& root,
                                                    const std::filesystem::path& home,
                                                    std::vector<std::string>& problems) {
  std::vector<ThunderbirdProfile> all;
  {
    const std::filesystem::path ini = root / "profiles.ini";
    platform::FileContents file = platform::readRegularFile(ini, kIniLimit);
    // A missing profiles.ini means Thunderbird is not here: the result is empty and no problem
    // line is added.
    if (file.status == platform::FileStatus::kNotFound) return all;
    // Any other status adds one unreadable-file line and returns no profiles.
    if (file.status != platform::FileStatus::kOkay) {
      problems.push_back(texts::fill(texts::kThunderbirdIniUnreadable, {ini.string()}));
      return all;
    }
    size_t listed = 0;
    std::vector<ThunderbirdProfile> profiles =
        profilesFromIni(file.bytes, root, kMaxThunderbirdProfiles, listed);
    // Example: 10000 listed with a limit of 32 adds a line naming both 10000 and 32, while the 32
    // kept profiles are still checked below.
    if (listed > kMaxThunderbirdProfiles) {
      problems.push_back(texts::fill(
          texts::kThunderbirdTooManyProfiles,
          {ini.string(), std::to_string(listed), std::to_string(kMaxThunderbirdProfiles)}));
    }
    // Zero listed means the file was read but named no usable Profile group, for example only a
    // [General] group.
    if (listed == 0) {
      problems.push_back(texts::fill(texts::kThunderbirdNoProfile, {ini.string()}));
    }
    // Checked in list order, so the default stays first in `all` and the refusal lines follow file
    // order.
    for (ThunderbirdProfile& p : profiles) {
      if (isOwnFolder(p.folder, home)) {
        all.push_back(std::move(p));
      } else {
        problems.push_back(texts::fill(texts::kThunderbirdBadProfile, {p.folder.string()}));
      }
    }
  }
  return all;
}

ThunderbirdPrefs prefsFromText(std::string_view prefsJs) {
  ThunderbirdPrefs prefs;
  constexpr std::string_view kCall = "user_pref(";
  // Splits at '\n'. The last line needs no newline; after it prefsJs becomes empty, which ends the
  // loop.
  while (!prefsJs.empty()) {
    size_t end = prefsJs.find('\n');
    std::string_view line = trimWhiteSpace(prefsJs.substr(0, end));
    prefsJs = end == std::string_view::npos ? std::string_view() : prefsJs.substr(end + 1);
    // Lines are trimmed first. A call whose closing ");" is not on the same line, such as a
    // truncated one, is skipped.
    if (!line.starts_with(kCall) || !line.ends_with(");")) continue;
    // The two arguments are JavaScript literals that prefs.js writes in JSON's own form.
    std::string args =
        "[" + std::string(line.substr(kCall.size(), line.size() - kCall.size() - 2)) + "]";
    // Example: user_pref("a.b", 1); becomes ["a.b", 1], while user_pref("broken", ); becomes
    // ["broken", ], which does not parse and is skipped.
    std::optional<nlohmann::json> pair = platform::parseBoundedJSON(args);
    // Needs exactly two elements and a string name; anything else, such as three arguments or a
    // numeric name, is dropped.
    if (!pair || !pair->is_array() || pair->size() != 2 || !(*pair)[0].is_string()) continue;
    const std::string name = (*pair)[0].get<std::string>();
    const nlohmann::json& value = (*pair)[1];
    // Only a boolean value counts, and a later line overwrites an earlier one.
    if (name == "mailnews.database.global.indexer.enabled" && value.is_boolean()) {
      prefs.indexerOff = !value.get<bool>();
    } else if (name.starts_with("mail.identity.") && name.ends_with(".useremail") &&
               value.is_string()) {
      // Addresses are lower-cased. Empty ones are dropped and duplicates are kept; a non-string
      // value such as 42 never reaches here.
      std::string address = lowerCase(value.get<std::string>());
      if (!address.empty()) prefs.addresses.push_back(std::move(address));
    }
  }
  return prefs;
}

ThunderbirdPrefs thunderbirdPrefs(const std::filesystem::path& profile) {
  std::optional<std::string> text = platform::readFile(profile / "prefs.js", kPrefsLimit);
  // A file that readFile cannot deliver gives default prefs: no addresses, and the indexer not
  // off.
  return text ? prefsFromText(*text) : ThunderbirdPrefs{};
}

}  // namespace zirta
