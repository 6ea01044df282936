// The lists of texts the scene keeps in the preference store: the conversations the user
// dismissed ("lasciati", left out by the scan), those kept ("tenuti", marked in the payload) and
// the hidden constellations. Each list is bounded in entries and in bytes, so no list can grow
// the store past what its reader accepts. Changes are locked read-modify-writes, so two changes
// at the same moment (two quick clicks, the window and the agent) never lose one another.
// Thread-safe.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "zirta/platform/preferences.h"

namespace zirta {

inline constexpr const char* kDismissedKey = "lasciati";
inline constexpr const char* kKeptKey = "tenuti";
inline constexpr const char* kHiddenConstellationsKey = "costellazioniNascoste";
// The ids of the mail stores the user switched off one by one, beside the switch of all mail.
inline constexpr const char* kMailStoresOffKey = "fontiPosta";

// A stored list keeps at most this many texts, and at most this many bytes of them as stored
// (JSON-escaped, quotes and commas included): the ones added last.
inline constexpr size_t kStoredListLimit = 500;
inline constexpr size_t kStoredListBytes = size_t{128} << 10;

// The texts of the list under `key`, in stored order; entries that are not texts are skipped,
// and anything but a list reads as empty.
std::vector<std::string> storedList(const platform::Preferences& store, const std::string& key);
std::set<std::string> storedSet(const platform::Preferences& store, const std::string& key);

// Adds `text` to the list under `key` unless it is there, dropping the oldest entries beyond
// either bound, or removes it. A text that alone exceeds the bound in bytes is refused
// (kTooLarge) and the list is left as it was.
platform::WriteResult addToStoredList(const platform::Preferences& store, const std::string& key,
                                      const std::string& text);
platform::WriteResult removeFromStoredList(const platform::Preferences& store,
                                           const std::string& key, const std::string& text);

}  // namespace zirta
