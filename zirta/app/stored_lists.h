// The lists of texts the scene keeps in the preference store: the conversations the user
// dismissed ("lasciati", left out by the scan), those kept ("tenuti", marked in the payload) and
// the hidden constellations. Changes are locked read-modify-writes, so two changes at the same
// moment (two quick clicks, the window and the agent) never lose one another. Thread-safe.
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

// A stored list keeps at most this many texts: the ones added last.
inline constexpr size_t kStoredListLimit = 500;

// The texts of the list under `key`, in stored order; entries that are not texts are skipped,
// and anything but a list reads as empty.
std::vector<std::string> storedList(const platform::Preferences& store, const std::string& key);
std::set<std::string> storedSet(const platform::Preferences& store, const std::string& key);

// Adds `text` to the list under `key` unless it is there, dropping the oldest entries beyond
// kStoredListLimit, or removes it. False when the store cannot be written.
bool addToStoredList(const platform::Preferences& store, const std::string& key,
                     const std::string& text);
bool removeFromStoredList(const platform::Preferences& store, const std::string& key,
                          const std::string& text);

}  // namespace zirta
