// The silence: Do Not Disturb kept on between the morning and the evening tide by running the two
// shortcuts (macOS) or by switching the desktop's notification server (Linux), with the state last
// applied, the last failure and every interval of silence kept in the preference store. Blocking
// calls (a shortcut runs for up to 30 seconds, a desktop's switch a few seconds); the store is
// written without a lock, so two processes should not switch the silence at the same moment.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zirta/core/clock.h"
#include "zirta/core/settings.h"
#include "zirta/platform/preferences.h"
#include "zirta/silence/shortcuts.h"
#include "zirta/silence/texts.h"

namespace zirta {

// Keys of the preference store.
inline constexpr const char* kSilenceAppliedKey = "silenzioApplicato";
inline constexpr const char* kSilenceFailedKey = "silenzioFallito";
inline constexpr const char* kSilenceSuspendedKey = "silenzioSospesoFino";
inline constexpr const char* kSilenceIntervalsKey = "silenzioIntervalli";
// The desktop's Do Not Disturb was already on, by the user's hand, when the silence began: it is
// left on at the evening.
inline constexpr const char* kSilenceFoundOnKey = "silenzioTrovatoAcceso";

// At most this many intervals are kept, the newest.
inline constexpr size_t kSilenceIntervalLimit = 200;
// A failed switch is retried by the agent no sooner than this many seconds later.
inline constexpr double kSilenceRetryDelay = 1800;

// Whether the schedule wants silence at `now`: the feature is on, the day counts (Monday to
// Friday only when the settings say so), it is not suspended in `store`, and the local minute of
// the day is in [morning, evening). Never when evening ≤ morning.
bool silenceWanted(const Settings& settings, double now, const platform::Preferences& store);

// Switches the silence to what the schedule wants at `now` when it is not already applied (or
// always, with `force`), running the on or off shortcut, and records the result: the applied
// state, the failure time and the intervals. Gives kSilenceOnStatus or kSilenceOffStatus for what
// is wanted, or kShortcutsMissingStatus when the shortcut failed now or failed less than 30
// minutes ago (the agent does not retry sooner; `force` retries at once).
//
// On a desktop the notification server is switched instead (kDesktopMissingStatus for a failure
// or a desktop we cannot switch), and the user's own switch wins: a Do Not Disturb found on when
// the silence begins is remembered (kSilenceFoundOnKey) and left on at the evening, only what the
// silence switched on is ever switched off, and nothing is switched before the silence's first
// success (the first run outside the silence only records it as off).
std::string applySilence(const Settings& settings, bool force, const SilenceContext& context = {},
                         double now = nowSeconds());

// Whether Do Not Disturb is on: by the macOS state file under the context's home, or as the
// desktop's notification server reads it back; nothing when neither tells.
std::optional<bool> doNotDisturbOn(const SilenceContext& context = {});

// Whether a focus is active by the Do Not Disturb state file under `home`
// (Library/DoNotDisturb/DB/Assertions.json); nothing when the file is missing or has another
// shape, as everywhere but on macOS.
std::optional<bool> doNotDisturbOn(const std::filesystem::path& home);

// The end of the day's silence that holds `now`: that day at `settings.evening`, local time.
double silenceEnd(const Settings& settings, double now);

// The same answer from the text of such a file.
std::optional<bool> focusFromAssertions(std::string_view text);

}  // namespace zirta
