/*
 * Reads and edits lists of texts under preference keys; each change is a read-modify-write through
 * store.modify that rebuilds the list from whatever is stored.
 */
#include "zirta/app/stored_lists.h"

#include <algorithm>

namespace zirta {

namespace {

using nlohmann::json;

// The texts of a stored value, without repeats, in stored order.
std::vector<std::string> textsOf(const json& value) {
  std::vector<std::string> texts;
  if (!value.is_array()) return texts;
  std::set<std::string> seen;
  for (const json& entry : value) {
    // insert's second is false for a repeat, so ["a", 3, "b", "a"] reads as ["a", "b"].
    if (entry.is_string() && seen.insert(entry.get<std::string>()).second) {
      texts.push_back(entry.get<std::string>());
    }
  }
  return texts;
}

}  // namespace

std::vector<std::string> storedList(const platform::Preferences& store, const std::string& key) {
  auto value = store.get(key);
  return value ? textsOf(*value) : std::vector<std::string>{};
}

std::set<std::string> storedSet(const platform::Preferences& store, const std::string& key) {
  auto texts = storedList(store, key);
  return {texts.begin(), texts.end()};
}

bool addToStoredList(const platform::Preferences& store, const std::string& key,
                     const std::string& text) {
  return store.modify(key, [&text](const json& value) {
    auto texts = textsOf(value);
    // A text already present keeps its place rather than moving to the end.
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
    // The oldest go first: a key just added must survive, or the user's click would be lost.
    if (texts.size() > kStoredListLimit) {
      // With 500 stored and one new, one entry is erased from the front: k0 goes and the new text
      // stays last.
      texts.erase(texts.begin(), texts.end() - static_cast<std::ptrdiff_t>(kStoredListLimit));
    }
    return json(texts);
  });
}

bool removeFromStoredList(const platform::Preferences& store, const std::string& key,
                          const std::string& text) {
  return store.modify(key, [&text](const json& value) {
    auto texts = textsOf(value);
    // The list is rewritten deduplicated and text-only even when `text` was absent.
    std::erase(texts, text);
    return json(texts);
  });
}

}  // namespace zirta
