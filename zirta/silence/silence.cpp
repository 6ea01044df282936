#include "zirta/silence/silence.h"

#include <ctime>

#include "zirta/core/json_text.h"
#include "zirta/core/time_forms.h"
#include "zirta/platform/command_runner.h"
#include "zirta/platform/files.h"
#include "zirta/platform/preferences.h"
#include "zirta/silence/texts.h"

namespace zirta {

namespace texts = silence_texts;

namespace {

std::tm localParts(double now) { return localTime(now).value_or(std::tm{}); }

std::optional<double> number(const platform::Preferences& store, const std::string& key) {
  auto value = store.get(key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

// The stored intervals with the change of one successful switch applied.
json switchedIntervals(const platform::Preferences& store, bool on, double now) {
  json intervals = store.get(kSilenceIntervalsKey).value_or(json::array());
  if (!intervals.is_array()) intervals = json::array();
  if (on) {
    intervals.push_back(json::array({now, 0}));
  } else if (!intervals.empty()) {
    json& last = intervals.back();
    if (last.is_array() && last.size() >= 2) last[1] = now;
  }
  if (intervals.size() > kSilenceIntervalLimit) {
    intervals.erase(
        intervals.begin(),
        intervals.begin() + static_cast<long>(intervals.size() - kSilenceIntervalLimit));
  }
  return intervals;
}

}  // namespace

bool silenceWanted(const Settings& settings, double now, const platform::Preferences& store) {
  if (!settings.silence) return false;
  const tm parts = localParts(now);
  if (settings.silenceWeekdays && (parts.tm_wday == 0 || parts.tm_wday == 6)) return false;
  if (auto until = number(store, kSilenceSuspendedKey); until && *until > now) return false;
  const int minute = parts.tm_hour * 60 + parts.tm_min;
  return settings.morning <= minute && minute < settings.evening;
}

std::string applySilence(const Settings& settings, bool force, const SilenceContext& context,
                         double now) {
  const platform::Preferences store(context.home);
  const bool wanted = silenceWanted(settings, now, store);
  const std::string status = wanted ? texts::kSilenceOnStatus : texts::kSilenceOffStatus;

  auto stored = store.get(kSilenceAppliedKey);
  const std::optional<bool> applied =
      stored && stored->is_boolean() ? std::optional<bool>(stored->get<bool>()) : std::nullopt;
  if (!force && applied == wanted) return status;
  // With the feature off there is nothing to switch, unless the silence was left on: then it is
  // switched off once.
  if (!settings.silence && applied != true) return texts::kSilenceOffStatus;
  if (!force) {
    if (auto failed = number(store, kSilenceFailedKey);
        failed && now - *failed < kSilenceRetryDelay) {
      return texts::kShortcutsMissingStatus;
    }
  }

  auto output =
      platform::run(context.shortcutsTool,
                    {"run", wanted ? texts::kSilenceOnName : texts::kSilenceOffName}, kRunTimeout);
  // A store that cannot be written only makes a later run switch again.
  if (!output) {
    (void)store.set(kSilenceFailedKey, now);
    return texts::kShortcutsMissingStatus;
  }
  (void)store.update({{kSilenceFailedKey, nullptr},
                      {kSilenceAppliedKey, wanted},
                      {kSilenceIntervalsKey, switchedIntervals(store, wanted, now)}});
  return status;
}

std::optional<bool> doNotDisturbOn(const std::filesystem::path& home) {
  auto text = platform::readFile(home / "Library/DoNotDisturb/DB/Assertions.json");
  if (!text) return std::nullopt;
  return focusFromAssertions(*text);
}

std::optional<bool> focusFromAssertions(std::string_view text) {
  auto state = parseJSON(text);
  if (!state || !state->is_object()) return std::nullopt;
  auto data = state->find("data");
  if (data == state->end() || !data->is_array() || data->empty()) return std::nullopt;
  for (const json& entry : *data) {
    if (!entry.is_object()) return std::nullopt;
  }
  auto records = data->front().find("storeAssertionRecords");
  if (records == data->front().end() || !records->is_array()) return false;
  return !records->empty();
}

}  // namespace zirta
