#include "zirta/Onda.h"

#include <unicode/regex.h>

#include <algorithm>
#include <memory>

#include "zirta/core/json_text.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/preferences.h"
#include "zirta/tides/notify.h"
#include "zirta/tides/scan.h"

namespace zirta {

namespace {

constexpr const char* kDeadlineToday =
    "entro (le|l'|oggi|stasera|stamattina|mezzogiorno|un'ora|mezz'ora|\\d)|oggi entro|"
    "by (today|tonight)";

// Compiled once; each call makes its own matcher, which is safe across threads.
const icu::RegexPattern* deadlinePattern() {
  static const std::unique_ptr<icu::RegexPattern> pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(kDeadlineToday), UREGEX_CASE_INSENSITIVE, parseError, status));
    if (U_FAILURE(status)) p.reset();
    return p;
  }();
  return pattern.get();
}

bool mentionsDeadlineToday(std::string_view text) {
  const icu::RegexPattern* pattern = deadlinePattern();
  if (pattern == nullptr) return false;
  // The matcher keeps a reference to its input: it must outlive the matcher.
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  if (U_FAILURE(status)) return false;
  return matcher->find(status) && U_SUCCESS(status);
}

std::string_view trimSpacesAndTabs(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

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
  if (fresh.size() == 1) return "Onda anomala · " + fresh.front()->who;
  return std::to_string(fresh.size()) + " onde anomale";
}

std::string waveBody(const std::vector<const Debt*>& fresh) {
  std::string body;
  for (size_t i = 0; i < fresh.size() && i < kWaveLinesShown; ++i) {
    const Debt& wave = *fresh[i];
    const std::string& excerpt = wave.asksWhat.empty() ? wave.text : wave.asksWhat;
    if (i > 0) body += "\n";
    body += wave.who + ": " + wave.urgent + " — " + shortText(excerpt, kWaveExcerptLength);
  }
  return body;
}

}  // namespace

std::string urgencyReason(const Debt& debt, const Settings& settings, double now) {
  const std::string text = lowerCase(debt.text);
  const std::string who = lowerCase(debt.who);
  const std::string handle = lowerCase(debt.handle);
  const double age = now - debt.date;

  for (const std::string& entry : settings.vip) {
    std::string vip = lowerCase(entry);
    std::string_view v = trimSpacesAndTabs(vip);
    if (v.empty()) continue;
    if (who.find(v) != std::string::npos || handle.find(v) != std::string::npos) {
      return "persona importante";
    }
  }
  if (debt.channel == kChannelCalls && debt.unread >= 2) {
    return "ti ha chiamato " + std::to_string(debt.unread) + " volte";
  }
  for (std::string_view word : kUrgentWords) {
    if (text.find(word) != std::string::npos) return "scrive «" + std::string(word) + "»";
  }
  if (age < 86400 && mentionsDeadlineToday(text)) return "scadenza oggi";
  if (debt.unread >= 3 && age < 1800 && debt.channel != kChannelMail &&
      debt.channel != kChannelGroup) {
    return "ti ha scritto " + std::to_string(debt.unread) + " volte di fila";
  }
  if (debt.mailUrgent) return "Mail la segna come urgente";
  return {};
}

Debt markUrgent(Debt debt, const Settings& settings, double now) {
  debt.urgent = urgencyReason(debt, settings, now);
  return debt;
}

void alertWaves(const std::vector<Debt>& debts, const Settings& settings,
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
  store.set(kAlertedWavesKey, seen);
  if (fresh.empty()) return;

  // A delivery that reaches nobody still counts the waves as alerted.
  deliver(waveTitle(fresh), waveBody(fresh), settings, nullptr, home);

  json log = store.get(kWaveLogKey).value_or(json::array());
  if (!log.is_array()) log = json::array();
  for (size_t i = 0; i < fresh.size(); ++i) log.push_back(now);
  keepLast(log, kWaveLogLimit);
  store.set(kWaveLogKey, log);
}

}  // namespace zirta
