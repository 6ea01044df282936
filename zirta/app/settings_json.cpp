#include "zirta/app/settings_json.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "zirta/agent/engines.h"
#include "zirta/core/time_forms.h"
#include "zirta/core/unicode.h"
#include "zirta/tides/tide_schedule.h"

namespace zirta {

namespace {

using nlohmann::json;

// Bounds of what the scene may store.
constexpr int kMinutesPerLow = 1;
constexpr int kMinutesPerHigh = 30;
constexpr size_t kSeenVersionLimit = 20;
constexpr size_t kAgentStyleLimit = 2000;
constexpr size_t kSignatureLimit = 500;

const json* member(const json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

void takeBool(const json& object, const char* key, bool& field) {
  if (const json* value = member(object, key); value && value->is_boolean()) {
    field = value->get<bool>();
  }
}

void takeTime(const json& object, const char* key, int& field) {
  const json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return;
  if (auto minutes = timeTextMinutes(value->get_ref<const std::string&>())) field = *minutes;
}

std::optional<std::vector<std::string>> texts(const json& object, const char* key) {
  const json* value = member(object, key);
  if (value == nullptr || !value->is_array()) return std::nullopt;
  std::vector<std::string> list;
  for (const json& entry : *value) {
    if (!entry.is_string()) return std::nullopt;
    list.push_back(entry.get<std::string>());
  }
  return list;
}

void takeTexts(const json& object, const char* key, std::vector<std::string>& field) {
  if (auto list = texts(object, key)) field = std::move(*list);
}

void takeCutText(const json& object, const char* key, size_t limit, std::string& field) {
  if (const json* value = member(object, key); value && value->is_string()) {
    field = firstGraphemes(value->get_ref<const std::string&>(), limit);
  }
}

// A JSON integer, or a floating-point number with no fraction; booleans are not numbers here.
std::optional<double> wholeNumber(const json& value) {
  if (value.is_number_integer() || value.is_number_unsigned()) return value.get<double>();
  if (value.is_number_float()) {
    const double n = value.get<double>();
    if (std::isfinite(n) && std::trunc(n) == n) return n;
  }
  return std::nullopt;
}

// Trims spaces, tabs and the other horizontal space characters from both ends; line breaks stay.
std::string trimHorizontalSpace(std::string_view text) {
  size_t begin = text.size();
  size_t end = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    const char32_t c = nextCodePoint(text, i);
    if (u_isblank(static_cast<UChar32>(c))) continue;
    if (begin == text.size()) begin = at;
    end = i;
  }
  return begin < end ? std::string(text.substr(begin, end - begin)) : std::string();
}

// Decimal digits with an optional leading plus sign.
std::optional<int> unsignedNumber(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  int value = 0;
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int> timeTextMinutes(std::string_view text) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t colon = text.find(':', start);
    if (colon == std::string_view::npos) colon = text.size();
    if (colon > start) pieces.push_back(text.substr(start, colon - start));
    start = colon + 1;
  }
  if (pieces.size() != 2) return std::nullopt;
  auto hour = unsignedNumber(pieces[0]);
  auto minute = unsignedNumber(pieces[1]);
  if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
  return *hour * 60 + *minute;
}

SettingsFacts settingsFacts(const platform::Preferences& store, const std::filesystem::path& home) {
  return {ZIRTA_VERSION, modelAvailable(store), claudeCodePath(home).has_value()};
}

json settingsJSON(const Settings& s, const SettingsFacts& facts) {
  return {
      {"sera", s.eveningOn},
      {"oraSera", hm(s.evening)},
      {"mattino", s.morningOn},
      {"oraMattino", hm(s.morning)},
      {"whatsapp", s.whatsapp},
      {"gruppi", s.groups},
      {"email", s.mail},
      {"messaggi", s.messages},
      {"stelleNascoste", s.hiddenStars},
      {"stelleAggiunte", s.extraStars},
      {"avvisi", alertTargetValue(s.alerts)},
      {"benvenuto", s.onboarded},
      {"versione", facts.version},
      {"vista", s.seenVersion},
      {"vip", s.vip},
      {"chiamate", s.calls},
      {"silenzio", s.silence},
      {"silenzioFeriali", s.silenceWeekdays},
      {"minuti", s.minutesPer},
      {"stile", s.agentStyle},
      {"firma", s.signature},
      {"motore", s.agentEngine},
      {"apple", facts.apple},
      {"claudeCode", facts.claudeCode},
  };
}

json settingsJSON(const Settings& settings) { return settingsJSON(settings, settingsFacts()); }

void applySettingsJSON(Settings& s, const json& object) {
  if (!object.is_object()) return;
  takeBool(object, "sera", s.eveningOn);
  takeTime(object, "oraSera", s.evening);
  takeBool(object, "mattino", s.morningOn);
  takeTime(object, "oraMattino", s.morning);
  takeBool(object, "whatsapp", s.whatsapp);
  takeBool(object, "gruppi", s.groups);
  takeBool(object, "email", s.mail);
  takeBool(object, "messaggi", s.messages);
  takeTexts(object, "stelleNascoste", s.hiddenStars);
  takeTexts(object, "stelleAggiunte", s.extraStars);
  takeBool(object, "benvenuto", s.onboarded);
  takeCutText(object, "vista", kSeenVersionLimit, s.seenVersion);
  if (auto list = texts(object, "vip")) {
    std::vector<std::string> vip;
    for (const std::string& entry : *list) {
      std::string trimmed = trimHorizontalSpace(entry);
      if (!trimmed.empty()) vip.push_back(std::move(trimmed));
    }
    s.vip = std::move(vip);
  }
  takeBool(object, "chiamate", s.calls);
  takeBool(object, "silenzio", s.silence);
  takeBool(object, "silenzioFeriali", s.silenceWeekdays);
  if (const json* value = member(object, "minuti")) {
    if (auto n = wholeNumber(*value)) {
      s.minutesPer = static_cast<int>(std::clamp(*n, static_cast<double>(kMinutesPerLow),
                                                 static_cast<double>(kMinutesPerHigh)));
    }
  }
  takeCutText(object, "stile", kAgentStyleLimit, s.agentStyle);
  takeCutText(object, "firma", kSignatureLimit, s.signature);
  if (const json* value = member(object, "motore"); value && value->is_string()) {
    const std::string& engine = value->get_ref<const std::string&>();
    if (engine == kEngineApple || engine == kEngineClaude) s.agentEngine = engine;
  }
  if (const json* value = member(object, "avvisi"); value && value->is_string()) {
    if (auto target = alertTargetFrom(value->get_ref<const std::string&>())) s.alerts = *target;
  }
}

}  // namespace zirta
