// The history of the stars: a snapshot of every star's light at most every ten minutes, kept for
// fourteen days in "stelle-storia.json" of our data folder (~/.local/share/orlea-zirta; a JSON
// array of {"t": seconds since 1970, "s": {star id: light}} in chronological order), and the
// incidents read from it: for each star, the periods in which it was "warn" or "broken". The file
// is the only record of the stars' past, so a malformed one is kept aside before it is written over
// and one that cannot be read is never written over. Thread-safe: recordHistory holds historyLock
// around its read-modify-write; readers need no lock because the file is replaced atomically. Other
// processes are not coordinated: the last writer wins.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/core/clock.h"
#include "zirta/platform/home.h"
#include "zirta/stars/beacon.h"

namespace zirta {

// At most one snapshot in this many seconds.
inline constexpr double kHistorySpacing = 600;
// Snapshots this many seconds old or older are dropped at each write.
inline constexpr double kHistoryKeep = 1209600;

std::filesystem::path historyPath(const std::filesystem::path& home = platform::home());

// The snapshots of a history file's text: the objects of its top-level array, in order (any
// other element is left out). Empty when the text is not a JSON array.
nlohmann::json historyFrom(std::string_view text);

// The snapshots of `home`'s history file; empty when it is missing, unreadable or malformed.
nlohmann::json loadHistory(const std::filesystem::path& home = platform::home());

// Adds the snapshot {"t": now, "s": each beacon's id to its light, a later beacon replacing an
// earlier one of the same id}, unless the last snapshot was taken less than kHistorySpacing
// seconds before `now` (a snapshot dated after `now`, from a clock that was ahead, is not
// recent). Writes only the snapshots with a numeric "t" after now - kHistoryKeep and not after
// `now`. A malformed file is first kept as "stelle-storia.json.corrupt"; a file that exists but
// cannot be read is left alone. Write failures are ignored.
void recordHistory(const std::vector<Beacon>& beacons,
                   const std::filesystem::path& home = platform::home(), double now = nowSeconds());

// The incidents of `snapshots` (an array of snapshot objects), most recent start first: objects
// {"id", "da": the start, "a": the first later moment the star was neither "warn" nor "broken",
// or null while it still is, "luce": "broken" when it was broken at any point, else "warn"}.
// Snapshots without a numeric "t" are skipped; an "s" that is not an object of texts counts as
// empty.
nlohmann::json incidents(const nlohmann::json& snapshots);

// Removes star `id` from every snapshot of `home`'s history file (a star the user took out of the
// sky leaves no past behind). A malformed or unreadable file is left as it is.
void forgetStar(const std::string& id, const std::filesystem::path& home = platform::home());

// The number of days of a star's fortnight.
inline constexpr int kFortnightDays = 14;

// A star's fortnight in `snapshots`: one mark per local calendar day, the 14 days that end with
// the day of `now`, oldest first: the worst light of the star's snapshots that day, "●" ok, "▲"
// warn, "◆" broken, and "·" for a day with none of these (no snapshot, or only off or quiet).
std::string fortnightStrip(const nlohmann::json& snapshots, const std::string& id, double now);

// The incidents of star `id` in `snapshots` that were still open at the start of the fortnight
// ending with the day of `now`, or began after it.
int fortnightIncidents(const nlohmann::json& snapshots, const std::string& id, double now);

}  // namespace zirta
