// The silence: Do Not Disturb kept on between the morning and the evening tide by running the two
// shortcuts, with the state last applied, the last failure and every interval of silence kept in
// the preference store. Blocking calls (a shortcut runs for up to 30 seconds); the store is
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
std::string applySilence(const Settings& settings, bool force, const SilenceContext& context = {},
                         double now = nowSeconds());

// Whether a focus is active by the Do Not Disturb state file under `home`
// (Library/DoNotDisturb/DB/Assertions.json); nothing when the file is missing or has another
// shape, as everywhere but on macOS.
std::optional<bool> doNotDisturbOn(const std::filesystem::path& home = platform::home());

// The same answer from the text of such a file.
std::optional<bool> focusFromAssertions(std::string_view text);

}  // namespace zirta
