#include "zirta/core/stored_lists.h"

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
    if (entry.is_string() && seen.insert(entry.get<std::string>()).second) {
      texts.push_back(entry.get<std::string>());
    }
  }
  return texts;
}

// What one entry takes in the stored list: its JSON form and the comma before it.
size_t storedBytes(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace).size() + 1;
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

platform::WriteResult addToStoredList(const platform::Preferences& store, const std::string& key,
                                      const std::string& text) {
  if (storedBytes(text) > kStoredListBytes) return platform::WriteResult::kTooLarge;
  return store.change(key, [&text](const json& value) {
    auto texts = textsOf(value);
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
    // The oldest go first: a key just added must survive, or the user's click would be lost.
    size_t kept = 0;
    size_t bytes = 0;
    for (auto it = texts.rbegin(); it != texts.rend() && kept < kStoredListLimit; ++it, ++kept) {
      bytes += storedBytes(*it);
      if (bytes > kStoredListBytes) break;
    }
    texts.erase(texts.begin(), texts.end() - static_cast<std::ptrdiff_t>(kept));
    return json(texts);
  });
}

platform::WriteResult removeFromStoredList(const platform::Preferences& store,
                                           const std::string& key, const std::string& text) {
  return store.change(key, [&text](const json& value) {
    auto texts = textsOf(value);
    std::erase(texts, text);
    return json(texts);
  });
}

}  // namespace zirta
