#include "zirta/tides/wave_alerts.h"

#include <algorithm>

#include "zirta/core/json_text.h"
#include "zirta/core/text_forms.h"
#include "zirta/platform/preferences.h"
#include "zirta/tides/notify.h"
#include "zirta/tides/texts.h"

namespace zirta {

namespace texts = tide_texts;

namespace {

constexpr size_t kWaveLinesShown = 3;
constexpr size_t kWaveExcerptLength = 60;

// The stored keys of the alerted waves, oldest first; anything that is not a text is dropped.
std::vector<std::string> alertedKeys(const platform::Preferences& store) {
  std::vector<std::string> keys;
  const json stored = store.get(kAlertedWavesKey).value_or(json::array());
  if (!stored.is_array()) return keys;
  for (const json& key : stored) {
    if (key.is_string()) keys.push_back(key.get<std::string>());
  }
  return keys;
}

// Adds `key` as the most recent entry, moving it there when it is already known, so that waves
// still urgent are the last to be forgotten.
void remember(std::vector<std::string>& keys, const std::string& key) {
  if (auto it = std::find(keys.begin(), keys.end(), key); it != keys.end()) keys.erase(it);
  keys.push_back(key);
}

template <typename List>
void keepLast(List& list, size_t limit) {
  if (list.size() > limit) list.erase(list.begin(), list.begin() + (list.size() - limit));
}

std::string waveTitle(const std::vector<const Debt*>& fresh) {
  if (fresh.size() == 1) return fill(texts::kOneWaveTitle, {fresh.front()->who});
  return fill(texts::kManyWavesTitle, {std::to_string(fresh.size())});
}

std::string waveBody(const std::vector<const Debt*>& fresh) {
  std::string body;
  for (size_t i = 0; i < fresh.size() && i < kWaveLinesShown; ++i) {
    const Debt& wave = *fresh[i];
    const std::string& excerpt = wave.asksWhat.empty() ? wave.text : wave.asksWhat;
    if (i > 0) body += "\n";
    body += fill(texts::kWaveLine, {wave.who, wave.urgent, shortText(excerpt, kWaveExcerptLength)});
  }
  return body;
}

}  // namespace

bool alertWaves(const std::vector<Debt>& debts, const Settings& settings,
                const std::filesystem::path& home, double now) {
  const platform::Preferences store(home);
  std::vector<std::string> seen = alertedKeys(store);
  const std::vector<std::string> seenBefore = seen;
  std::vector<const Debt*> fresh;
  for (const Debt& debt : debts) {
    if (debt.urgent.empty()) continue;
    const std::string key = debt.key();
    const bool known = std::find(seenBefore.begin(), seenBefore.end(), key) != seenBefore.end();
    if (!known && now - debt.date < kFreshWaveSeconds) fresh.push_back(&debt);
    remember(seen, key);
  }
  keepLast(seen, kAlertedWavesLimit);
  json values = {{kAlertedWavesKey, seen}};
  if (!fresh.empty()) {
    json log = store.get(kWaveLogKey).value_or(json::array());
    if (!log.is_array()) log = json::array();
    for (size_t i = 0; i < fresh.size(); ++i) log.push_back(now);
    keepLast(log, kWaveLogLimit);
    values[kWaveLogKey] = std::move(log);
  }
  // The waves are remembered before they are announced: a store that cannot be written would
  // otherwise announce them again at every run.
  if (!store.update(values)) return false;
  if (fresh.empty()) return true;
  // A delivery that reaches nobody still counts the waves as alerted.
  deliver(waveTitle(fresh), waveBody(fresh), settings, nullptr, home, waveStyle(*fresh.front()));
  return true;
}

}  // namespace zirta
