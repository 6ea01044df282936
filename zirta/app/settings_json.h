// The settings as the scene sees them: a JSON object with Italian keys, sent whole, and taken
// back key by key with every value checked and bounded. Pure functions apart from
// settingsFacts(), which asks the machine; thread-safe.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "zirta/core/settings.h"
#include "zirta/platform/home.h"
#include "zirta/platform/preferences.h"

namespace zirta {

// What the scene is told beside the settings: facts of this installation it cannot change.
struct SettingsFacts {
  std::string version;      // the application's own short version; empty when it has none
  bool apple = false;       // the on-device model answers
  bool claudeCode = false;  // the Claude Code command-line tool is installed

  bool operator==(const SettingsFacts&) const = default;
};

// Asks now: may wait up to 2 seconds for the local model server named in `store`.
SettingsFacts settingsFacts(const platform::Preferences& store = platform::Preferences::standard(),
                            const std::filesystem::path& home = platform::home());

// The scene's object: each setting of kSettingRows that has a scene key, in its scene form
// (times of day as "HH:MM", the alert target and the engine as their texts), and the facts
// "versione", "apple" and "claudeCode".
nlohmann::json settingsJSON(const Settings& settings, const SettingsFacts& facts);
// The same with the facts asked now.
nlohmann::json settingsJSON(const Settings& settings);

// Changes the fields for the scene keys `object` holds, each checked as its row of kSettingRows
// says. A missing key, a value of the wrong JSON type or a value outside the accepted ones
// leaves its field as it was; unknown keys and anything that is not an object are ignored.
// Times of day must read "H:M" (hour 0–23, minute 0–59); whole numbers are bounded to the row's
// bounds ("minuti": 1–30); texts are cut to the row's limit in user-perceived characters ("vista",
// "stile", "firma": 20, 2000, 500) or must be one of its choices ("motore": "apple", "claude");
// "vip" entries are trimmed of spaces and tabs and dropped when empty; "avvisi" takes "auto",
// "trelvo" or "mac". Never fails.
void applySettingsJSON(Settings& settings, const nlohmann::json& object);

// A time-of-day text as minutes after midnight: two pieces between colons (empty pieces
// dropped), each decimal digits with an optional leading plus sign, hour 0–23 and minute 0–59.
// "7:5" and "07:05" give 425. Nothing for any other text.
std::optional<int> timeTextMinutes(std::string_view text);

}  // namespace zirta
