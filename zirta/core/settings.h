// The user's configuration, read whole from the preference store each time it is needed and
// written back whole. A plain value; thread-compatible. Every setting is one row of
// kSettingRows: its field, its stored key, its key and form in the scene, and the bounds the
// scene's values are held to. Reading, writing and the scene's JSON form all walk that table.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zirta::platform {
class Preferences;
}  // namespace zirta::platform

namespace zirta {

enum class AlertTarget { kAuto, kTrelvo, kMac };

// "auto", "trelvo", "mac".
std::string_view alertTargetValue(AlertTarget target);
// The label shown to the user.
std::string_view alertTargetLabel(AlertTarget target);
// The case whose textual value is exactly `value`; nothing for any other text.
std::optional<AlertTarget> alertTargetFrom(std::string_view value);

// Engine names; they also prefix the keys of the failed readings.
inline constexpr const char* kEngineApple = "apple";
inline constexpr const char* kEngineClaude = "claude";

struct Settings {
  bool eveningOn = true;
  int evening = 1110;  // minutes after midnight
  bool morningOn = false;
  int morning = 540;
  double minHours = 0;
  bool whatsapp = true;
  bool groups = true;
  bool mail = true;
  bool messages = true;
  AlertTarget alerts = AlertTarget::kAuto;
  std::vector<std::string> hiddenStars;
  std::vector<std::string> extraStars;
  bool onboarded = false;
  std::string seenVersion;
  std::vector<std::string> vip;
  bool calls = true;
  bool silence = false;
  bool silenceWeekdays = true;
  int minutesPer = 3;
  std::string agentStyle;
  std::string signature;
  std::string agentEngine = kEngineApple;
  bool signal = true;  // Signal Desktop's chats and groups, when it is installed

  // Reads every setting from `store`: absent keys take their defaults, and every value is kept
  // as stored (a tide time may be any integer: its users' arithmetic cannot overflow).
  static Settings current(const platform::Preferences& store);
  // The settings of the user's own store.
  static Settings current();
  // The settings of a whole store object, read as current() reads the store.
  static Settings fromObject(const nlohmann::json& stored);

  // Writes every setting in one write. False when the store cannot be written.
  bool save(const platform::Preferences& store) const;
  bool save() const;
  // Puts every setting into a store object, leaving its other keys alone.
  void writeInto(nlohmann::json& object) const;

  bool operator==(const Settings&) const = default;
};

// The field a row names, by its type.
using SettingField =
    std::variant<bool Settings::*, int Settings::*, double Settings::*, std::string Settings::*,
                 std::vector<std::string> Settings::*, AlertTarget Settings::*>;

// How the scene shows a setting and what it may send back.
enum class SceneForm {
  kPlain,         // as stored; a number is whole and bounded, a text cut, a choice one of a few
  kTimeOfDay,     // minutes after midnight as "HH:MM", taken back as "H:M"
  kTrimmedTexts,  // a list whose entries are trimmed of horizontal space, empty ones dropped
};

inline constexpr std::string_view kEngineChoices[] = {kEngineApple, kEngineClaude};

struct SettingRow {
  const char* stored;  // key in the preference store
  const char* scene;   // key in the scene's JSON; nullptr when the scene never sees it
  SettingField field;
  SceneForm form = SceneForm::kPlain;
  int low = 0;  // bounds of a whole number from the scene, when high > low
  int high = 0;
  size_t limit = 0;  // the most user-perceived characters of a text from the scene; 0: any
  std::span<const std::string_view> choices = {};  // the only texts accepted; empty: any
};

// Every setting, one row each.
inline constexpr SettingRow kSettingRows[] = {
    {.stored = "eveningOn", .scene = "sera", .field = &Settings::eveningOn},
    {.stored = "evening",
     .scene = "oraSera",
     .field = &Settings::evening,
     .form = SceneForm::kTimeOfDay},
    {.stored = "morningOn", .scene = "mattino", .field = &Settings::morningOn},
    {.stored = "morning",
     .scene = "oraMattino",
     .field = &Settings::morning,
     .form = SceneForm::kTimeOfDay},
    {.stored = "minHours", .scene = nullptr, .field = &Settings::minHours},
    {.stored = "whatsapp", .scene = "whatsapp", .field = &Settings::whatsapp},
    {.stored = "groups", .scene = "gruppi", .field = &Settings::groups},
    {.stored = "mail", .scene = "email", .field = &Settings::mail},
    {.stored = "messages", .scene = "messaggi", .field = &Settings::messages},
    {.stored = "alerts", .scene = "avvisi", .field = &Settings::alerts},
    {.stored = "hiddenStars", .scene = "stelleNascoste", .field = &Settings::hiddenStars},
    {.stored = "extraStars", .scene = "stelleAggiunte", .field = &Settings::extraStars},
    {.stored = "onboarded", .scene = "benvenuto", .field = &Settings::onboarded},
    {.stored = "seenVersion", .scene = "vista", .field = &Settings::seenVersion, .limit = 20},
    {.stored = "vip", .scene = "vip", .field = &Settings::vip, .form = SceneForm::kTrimmedTexts},
    {.stored = "calls", .scene = "chiamate", .field = &Settings::calls},
    {.stored = "silence", .scene = "silenzio", .field = &Settings::silence},
    {.stored = "silenceWeekdays", .scene = "silenzioFeriali", .field = &Settings::silenceWeekdays},
    {.stored = "minutesPer",
     .scene = "minuti",
     .field = &Settings::minutesPer,
     .low = 1,
     .high = 30},
    {.stored = "agentStyle", .scene = "stile", .field = &Settings::agentStyle, .limit = 2000},
    {.stored = "signature", .scene = "firma", .field = &Settings::signature, .limit = 500},
    {.stored = "agentEngine",
     .scene = "motore",
     .field = &Settings::agentEngine,
     .choices = kEngineChoices},
    // Beyond the scene's settings: the scene shows it among the stores.
    {.stored = "signal", .scene = nullptr, .field = &Settings::signal},
};

}  // namespace zirta
