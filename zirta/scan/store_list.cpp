/*
 * Renders a scan's store outcomes two ways, as terminal lines and as JSON, each time looking up
 * the store's fixed description by id and skipping outcomes whose id has none. One table ties each
 * StoreState to its code in the JSON, its words for the user and an optional hint, and every
 * rendering goes through it. Both renderings also give how many stores were enabled and how many
 * of those were read.
 */
#include "zirta/scan/store_list.h"

#include <algorithm>

#include "zirta/core/settings.h"
#include "zirta/core/text_pattern.h"
#include "zirta/core/unicode.h"
#include "zirta/scan/texts.h"
#include "zirta/sources/stores.h"

namespace zirta {

namespace texts = scan_texts;

namespace {

using nlohmann::json;

struct StateWords {
  StoreState state;
  const char* code;   // in the scene's answer
  const char* words;  // as the user reads it
  const char* hint;   // nullptr: nothing to do
};

// The words of kRead and kOff's hint are null: stateText handles kRead on its own, and storeHint
// returns empty for a null hint.
constexpr StateWords kStateWords[] = {
    {StoreState::kRead, "letta", nullptr, nullptr},
    {StoreState::kOff, "spenta", texts::kStoreOff, nullptr},
    {StoreState::kAbsent, "assente", texts::kStoreAbsent, texts::kHintAbsent},
    {StoreState::kNoPermission, "permessi", texts::kStoreNoPermission, texts::kHintNoPermission},
    {StoreState::kNotAFile, "nonFile", texts::kStoreNotAFile, texts::kHintNotAFile},
    {StoreState::kNotADatabase, "nonDatabase", texts::kStoreNotADatabase, texts::kHintNotADatabase},
    {StoreState::kDamaged, "danneggiata", texts::kStoreDamaged, texts::kHintDamaged},
    {StoreState::kFailed, "errore", texts::kStoreFailed, texts::kHintFailed},
};

// A linear search; a state missing from the table falls back to the last row, kFailed.
const StateWords& wordsOf(StoreState state) {
  for (const StateWords& words : kStateWords) {
    if (words.state == state) return words;
  }
  return kStateWords[std::size(kStateWords) - 1];
}

std::string stateText(const StoreOutcome& outcome) {
  if (outcome.state == StoreState::kRead) {
    // Exactly one conversation takes the singular text; any other count, 0 included, fills the
    // plural with the number.
    return outcome.conversations == 1
               ? std::string(texts::kStoreReadOne)
               : fill(texts::kStoreReadMany, {std::to_string(outcome.conversations)});
  }
  return wordsOf(outcome.state).words;
}

// The scene's keys of the settings that switch the store's readers.
json switchKeys(const MessageStore& store) {
  json keys = json::array();
  for (const StoreFeed& feed : store.feeds) {
    for (const SettingRow& row : kSettingRows) {
      // Only boolean switches can match a feed's enabled member; other kinds of setting, and rows
      // without a scene key, add nothing. A key is added once per feed it switches.
      const auto* field = std::get_if<bool Settings::*>(&row.field);
      if (field != nullptr && *field == feed.enabled && row.scene != nullptr) {
        keys.push_back(row.scene);
      }
    }
  }
  return keys;
}

int enabledStores(const Scan& scan) {
  return static_cast<int>(std::count_if(scan.stores.begin(), scan.stores.end(),
                                        [](const StoreOutcome& o) { return o.enabled; }));
}

}  // namespace

// Counts stores that are both enabled and in state kRead.
int readableStores(const Scan& scan) {
  return static_cast<int>(std::count_if(
      scan.stores.begin(), scan.stores.end(),
      [](const StoreOutcome& o) { return o.enabled && o.state == StoreState::kRead; }));
}

std::string storeHint(StoreState state, const std::string& application) {
  const char* hint = wordsOf(state).hint;
  // The application's name fills the hint's placeholder.
  return hint == nullptr ? std::string() : fill(hint, {application});
}

void printStoreList(std::ostream& out, const Scan& scan) {
  // Each line passes through terminalText before printing.
  auto line = [&](const std::string& text) { out << terminalText(text) << '\n'; };
  line(fill(texts::kStoresHeading,
            {std::to_string(readableStores(scan)), std::to_string(enabledStores(scan))}));
  for (const StoreOutcome& outcome : scan.stores) {
    const MessageStore* store = storeById(outcome.id);
    if (store == nullptr) continue;
    line(fill(texts::kStoreLine, {store->name, stateText(outcome)}));
    line(fill(texts::kStoreLookedFor, {store->lookedFor}));
    // The path is printed only when something exists there; a located but missing path still
    // appears in the JSON.
    if (outcome.found) line(fill(texts::kStoreFoundAt, {outcome.path}));
    if (!outcome.problem.empty()) line(fill(texts::kStoreProblem, {outcome.problem}));
    std::string hint = storeHint(outcome.state, store->application);
    if (!hint.empty()) line(fill(texts::kStoreHint, {hint}));
  }
}

json storeListJSON(const Scan& scan) {
  json list = json::array();
  for (const StoreOutcome& outcome : scan.stores) {
    const MessageStore* store = storeById(outcome.id);
    if (store == nullptr) continue;
    list.push_back({{"id", outcome.id},
                    {"nome", store->name},
                    {"interruttori", switchKeys(*store)},
                    {"accesa", outcome.enabled},
                    {"cercataIn", store->lookedFor},
                    {"percorso", outcome.path.empty() ? json(nullptr) : json(outcome.path)},
                    {"trovata", outcome.found},
                    {"stato", wordsOf(outcome.state).code},
                    {"testo", stateText(outcome)},
                    {"problema", outcome.problem},
                    {"consiglio", storeHint(outcome.state, store->application)},
                    {"conversazioni", outcome.conversations},
                    {"applicazione", store->application}});
  }
  return {{"fonti", std::move(list)},
          {"leggibili", readableStores(scan)},
          {"accese", enabledStores(scan)}};
}

}  // namespace zirta
