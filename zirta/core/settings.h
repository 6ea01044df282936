// The user's configuration, read whole from the preference store each time it is needed and
// written back whole. A plain value; thread-compatible.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/platform/preferences.h"

namespace zirta {

enum class AlertTarget { kAuto, kTrelvo, kMac };

// "auto", "trelvo", "mac".
std::string_view alertTargetValue(AlertTarget target);
// The label shown to the user.
std::string_view alertTargetLabel(AlertTarget target);
// The case whose textual value is exactly `value`; nothing for any other text.
std::optional<AlertTarget> alertTargetFrom(std::string_view value);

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
  std::string agentEngine = "apple";

  // Reads every field from `store`: absent keys take their defaults; nothing is clamped.
  static Settings current(const platform::Preferences& store);
  // The settings of the user's own store.
  static Settings current();

  // Writes all 22 fields in one write. False when the store cannot be written.
  bool save(const platform::Preferences& store) const;
  bool save() const;

  bool operator==(const Settings&) const = default;
};

}  // namespace zirta
