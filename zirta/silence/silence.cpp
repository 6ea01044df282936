/*
 * Decides from the settings, the local clock and the preference store whether silence is wanted.
 * It switches Do Not Disturb through the shortcuts tool or the desktop notification server only
 * when the stored applied state differs from what is wanted, or when forced. applySilence reads
 * the store, calls silenceWanted, picks switchByShortcuts or switchByDesktop, and writes back
 * either the failure time or the returned changes in one update. Intervals are stored as [start,
 * end] pairs, where an end of 0 marks an interval still open. focusFromAssertions reads the macOS
 * state file for doNotDisturbOn.
 */
#include "zirta/silence/silence.h"

#include <ctime>

#include "zirta/core/json_text.h"
#include "zirta/core/time_forms.h"
#include "zirta/platform/command_runner.h"
#include "zirta/platform/files.h"
#include "zirta/platform/preferences.h"
#include "zirta/silence/desktop_silence.h"
#include "zirta/silence/texts.h"

namespace zirta {

namespace texts = silence_texts;

namespace {

// A failed conversion yields all-zero fields, which the callers read as a Sunday at 00:00.
std::tm localParts(double now) { return localTime(now).value_or(std::tm{}); }

// A missing value or one that is not a number, such as a string or a boolean, gives nothing, so it
// behaves as absent.
std::optional<double> number(const platform::Preferences& store, const std::string& key) {
  auto value = store.get(key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

// The stored intervals with the change of one successful switch applied.
json switchedIntervals(const platform::Preferences& store, bool on, double now) {
  // A stored value that is not an array is replaced by an empty one before the change is applied.
  json intervals = store.get(kSilenceIntervalsKey).value_or(json::array());
  if (!intervals.is_array()) intervals = json::array();
  // Switching on appends [now, 0]. Switching off writes `now` into the last entry's end, but only
  // when that entry is an array of at least two elements; otherwise the list is left as it is.
  if (on) {
    intervals.push_back(json::array({now, 0}));
  } else if (!intervals.empty()) {
    json& last = intervals.back();
    if (last.is_array() && last.size() >= 2) last[1] = now;
  }
  // Drops the oldest entries: 200 stored plus 1 appended gives 201, so one entry is erased from
  // the front.
  if (intervals.size() > kSilenceIntervalLimit) {
    intervals.erase(
        intervals.begin(),
        intervals.begin() + static_cast<long>(intervals.size() - kSilenceIntervalLimit));
  }
  return intervals;
}

}  // namespace

// Example with morning 480 and evening 1140: 18:59 is minute 1139, which is wanted, while 19:00 is
// minute 1140, which is not. tm_wday 0 is Sunday and 6 is Saturday. A suspension must end strictly
// after `now` to hold.
bool silenceWanted(const Settings& settings, double now, const platform::Preferences& store) {
  if (!settings.silence) return false;
  const tm parts = localParts(now);
  if (settings.silenceWeekdays && (parts.tm_wday == 0 || parts.tm_wday == 6)) return false;
  if (auto until = number(store, kSilenceSuspendedKey); until && *until > now) return false;
  const int minute = parts.tm_hour * 60 + parts.tm_min;
  return settings.morning <= minute && minute < settings.evening;
}

namespace {

// Only a stored boolean counts; anything else reads as never applied, so the first enabled run
// always switches.
std::optional<bool> appliedState(const platform::Preferences& store) {
  auto stored = store.get(kSilenceAppliedKey);
  return stored && stored->is_boolean() ? std::optional<bool>(stored->get<bool>()) : std::nullopt;
}

// The switch by the shortcuts: the store's changes of a success, or nothing.
std::optional<json> switchByShortcuts(bool wanted, const SilenceContext& context,
                                      const platform::Preferences& store, double now) {
  auto output =
      platform::run(context.shortcutsTool,
                    {"run", wanted ? texts::kSilenceOnName : texts::kSilenceOffName}, kRunTimeout);
  if (!output) return std::nullopt;
  // The null failure entry leaves the failure key unset after the update, as the tests read it.
  return json{{kSilenceFailedKey, nullptr},
              {kSilenceAppliedKey, wanted},
              {kSilenceIntervalsKey, switchedIntervals(store, wanted, now)}};
}

// The switch by the desktop's notification server, where the user's own switch wins.
std::optional<json> switchByDesktop(bool wanted, std::optional<bool> applied,
                                    const Settings& settings, const SilenceContext& context,
                                    const platform::Preferences& store, double now) {
  json changes = {{kSilenceFailedKey, nullptr}, {kSilenceAppliedKey, wanted}};
  // True only when the stored value is exactly JSON true.
  const bool foundOn = store.get(kSilenceFoundOnKey) == json(true);
  const double end = silenceEnd(settings, now);
  if (wanted) {
    // Switched on again (forced) while on: what was found on stays the user's.
    if (!(applied == true && foundOn)) {
      const DesktopSwitched switched =
          switchDesktopSilence(true, end, /*keepUsersOwn=*/applied != true, context.home);
      if (!switched.ok) return std::nullopt;
      if (applied != true) changes[kSilenceFoundOnKey] = switched.foundOn ? json(true) : json();
    }
    // The interval opens even when the switch is skipped because the user's own Do Not Disturb was
    // already on.
    changes[kSilenceIntervalsKey] = switchedIntervals(store, true, now);
    return changes;
  }
  // Switches off only what the silence itself turned on. When nothing was applied on, no switch is
  // made and no interval is touched, so the first run outside the silence only records off.
  if (applied == true && !foundOn &&
      !switchDesktopSilence(false, end, /*keepUsersOwn=*/false, context.home).ok) {
    return std::nullopt;
  }
  changes[kSilenceFoundOnKey] = nullptr;
  if (applied == true) changes[kSilenceIntervalsKey] = switchedIntervals(store, false, now);
  return changes;
}

}  // namespace

// The checks run in order: same state as wanted, feature off, the retry delay, then the switch.
// For example, after a failure at 09:00, a run 1799 s later returns `missing` without running,
// while one 1800 s later switches again. `force` skips the first check and the delay.
std::string applySilence(const Settings& settings, bool force, const SilenceContext& context,
                         double now) {
  const platform::Preferences store(context.home);
  const bool wanted = silenceWanted(settings, now, store);
  const std::string status = wanted ? texts::kSilenceOnStatus : texts::kSilenceOffStatus;
  const bool onDesktop = context.switcher == SilenceSwitch::kDesktop;
  const char* missing = onDesktop ? texts::kDesktopMissingStatus : texts::kShortcutsMissingStatus;

  const std::optional<bool> applied = appliedState(store);
  // An empty optional never equals a bool, so an unknown applied state always goes on to switch.
  if (!force && applied == wanted) return status;
  // With the feature off there is nothing to switch, unless the silence was left on: then it is
  // switched off once.
  if (!settings.silence && applied != true) return texts::kSilenceOffStatus;
  if (!force) {
    if (auto failed = number(store, kSilenceFailedKey);
        failed && now - *failed < kSilenceRetryDelay) {
      return missing;
    }
  }

  std::optional<json> changes =
      onDesktop ? switchByDesktop(wanted, applied, settings, context, store, now)
                : switchByShortcuts(wanted, context, store, now);
  // A store that cannot be written only makes a later run switch again.
  if (!changes) {
    (void)store.set(kSilenceFailedKey, now);
    return missing;
  }
  (void)store.update(*changes);
  return status;
}

std::optional<bool> doNotDisturbOn(const SilenceContext& context) {
  if (context.switcher == SilenceSwitch::kDesktop) return desktopDoNotDisturbOn(context.home);
  return doNotDisturbOn(context.home);
}

// Hour 0 plus `evening` minutes, normalised by mktime, gives that day's evening: 1140 minutes
// becomes 19:00. tm_isdst -1 lets mktime decide daylight saving.
double silenceEnd(const Settings& settings, double now) {
  tm parts = localParts(now);
  parts.tm_hour = 0;
  parts.tm_min = settings.evening;
  parts.tm_sec = 0;
  parts.tm_isdst = -1;
  return static_cast<double>(mktime(&parts));
}

std::optional<bool> doNotDisturbOn(const std::filesystem::path& home) {
  auto text = platform::readFile(home / "Library/DoNotDisturb/DB/Assertions.json");
  if (!text) return std::nullopt;
  return focusFromAssertions(*text);
}

// Any data entry that is not an object gives nothing, but only the first entry's records decide. A
// missing or non-array records field gives false.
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
