/*
 * Converts Settings to and from the scene's JSON object, with both directions driven by the rows
 * of kSettingRows. Each row names a field by member pointer, with its scene key, form, bounds,
 * limit and choices. settingsJSON writes every keyed row's field in its scene form beside the
 * installation facts. applySettingsJSON looks each key up and passes the value to the take
 * overload that matches the field's type, which assigns it only when it has the right JSON type
 * and passes the row's checks.
 */
#include "zirta/app/settings_json.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "zirta/agent/engines.h"
#include "zirta/core/time_forms.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/preferences.h"
#include "zirta/tides/tide_schedule.h"

namespace zirta {

namespace {

using nlohmann::json;

const json* member(const json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A list of texts; nothing when `value` is not an array of strings.
std::optional<std::vector<std::string>> texts(const json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string> list;
  for (const json& entry : value) {
    if (!entry.is_string()) return std::nullopt;
    list.push_back(entry.get<std::string>());
  }
  return list;
}

// A JSON integer, or a floating-point number with no fraction; booleans are not numbers here.
std::optional<double> wholeNumber(const json& value) {
  // Integers are widened to double so one clamp serves every kind; -5000000000 becomes -5e9 and is
  // bounded later in take.
  if (value.is_number_integer() || value.is_number_unsigned()) return value.get<double>();
  if (value.is_number_float()) {
    const double n = value.get<double>();
    // 7.0 passes, while 2.5 and infinities fail.
    if (std::isfinite(n) && std::trunc(n) == n) return n;
  }
  return std::nullopt;
}

// Trims spaces, tabs and the other horizontal space characters from both ends; line breaks stay.
std::string trimHorizontalSpace(std::string_view text) {
  // `begin` starts at the size as a not-found mark and `end` at zero, so an empty or all-blank
  // text yields an empty result.
  size_t begin = text.size();
  size_t end = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    // `at` keeps where this code point began; blanks such as U+00A0 and U+3000 are skipped, and
    // `end` moves past the last non-blank one.
    const char32_t c = nextCodePoint(text, i);
    if (u_isblank(static_cast<UChar32>(c))) continue;
    if (begin == text.size()) begin = at;
    end = i;
  }
  return begin < end ? std::string(text.substr(begin, end - begin)) : std::string();
}

// Decimal digits with an optional leading plus sign.
std::optional<int> unsignedNumber(std::string_view piece) {
  // Digits are checked by hand because from_chars would accept a minus sign; "+" alone becomes
  // empty and fails.
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  int value = 0;
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // An overflowing hour such as "99999999999999999999" fails here as out of range.
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// Takes one value the scene sent for `row` into `field` when it has the row's type and form.
void take(const SettingRow&, const json& value, bool& field) {
  if (value.is_boolean()) field = value.get<bool>();
}

void take(const SettingRow& row, const json& value, int& field) {
  // Times travel as text, so a number such as 1110 is refused.
  if (row.form == SceneForm::kTimeOfDay) {
    if (!value.is_string()) return;
    if (auto minutes = timeTextMinutes(value.get_ref<const std::string&>())) field = *minutes;
    return;
  }
  std::optional<double> n = wholeNumber(value);
  if (!n) return;
  // With bounds 1–30, 0 becomes 1 and 90 becomes 30; unbounded rows clamp to the int range so the
  // cast stays defined.
  if (row.high > row.low) {
    *n = std::clamp(*n, static_cast<double>(row.low), static_cast<double>(row.high));
  } else {
    *n = std::clamp(*n, static_cast<double>(std::numeric_limits<int>::min()),
                    static_cast<double>(std::numeric_limits<int>::max()));
  }
  field = static_cast<int>(*n);
}

void take(const SettingRow&, const json& value, double& field) {
  if (value.is_number()) field = value.get<double>();
}

void take(const SettingRow& row, const json& value, std::string& field) {
  if (!value.is_string()) return;
  const std::string& text = value.get_ref<const std::string&>();
  // The text must equal one of the choices exactly, case included.
  if (!row.choices.empty() &&
      std::find(row.choices.begin(), row.choices.end(), text) == row.choices.end()) {
    return;
  }
  // The limit counts user-perceived characters, so an emoji sequence at the edge is kept or
  // dropped whole; a limit of 0 means no cut.
  field = row.limit > 0 ? firstGraphemes(text, row.limit) : text;
}

void take(const SettingRow& row, const json& value, std::vector<std::string>& field) {
  std::optional<std::vector<std::string>> list = texts(value);
  if (!list) return;
  if (row.form == SceneForm::kTrimmedTexts) {
    std::vector<std::string> kept;
    for (const std::string& entry : *list) {
      std::string trimmed = trimHorizontalSpace(entry);
      if (!trimmed.empty()) kept.push_back(std::move(trimmed));
    }
    list = std::move(kept);
  }
  field = std::move(*list);
}

void take(const SettingRow&, const json& value, AlertTarget& field) {
  if (!value.is_string()) return;
  if (auto target = alertTargetFrom(value.get_ref<const std::string&>())) field = *target;
}

}  // namespace

std::optional<int> timeTextMinutes(std::string_view text) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  // `<=` lets the piece after the last colon be taken; empty pieces are dropped, so "::+6::+00:"
  // gives "+6" and "+00", which is 360.
  while (start <= text.size()) {
    size_t colon = text.find(':', start);
    if (colon == std::string_view::npos) colon = text.size();
    if (colon > start) pieces.push_back(text.substr(start, colon - start));
    start = colon + 1;
  }
  // ":30" leaves one piece and "1:2:3" three, so both fail.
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
  json object = {
      {"versione", facts.version},
      {"apple", facts.apple},
      {"claudeCode", facts.claudeCode},
  };
  for (const SettingRow& row : kSettingRows) {
    // Rows without a scene key are neither sent nor read back.
    if (row.scene == nullptr) continue;
    std::visit(
        [&](auto member) {
          const auto& field = s.*member;
          using Field = std::remove_cvref_t<decltype(field)>;
          if constexpr (std::is_same_v<Field, AlertTarget>) {
            object[row.scene] = alertTargetValue(field);
          } else if constexpr (std::is_same_v<Field, int>) {
            // Time-of-day rows go out through hm, matching the string form that take expects back;
            // other ints go out as numbers.
            if (row.form == SceneForm::kTimeOfDay) {
              object[row.scene] = hm(field);
            } else {
              object[row.scene] = field;
            }
          } else {
            object[row.scene] = field;
          }
        },
        row.field);
  }
  return object;
}

json settingsJSON(const Settings& settings) { return settingsJSON(settings, settingsFacts()); }

void applySettingsJSON(Settings& s, const json& object) {
  // Arrays, strings and other non-objects change nothing.
  if (!object.is_object()) return;
  for (const SettingRow& row : kSettingRows) {
    if (row.scene == nullptr) continue;
    const json* value = member(object, row.scene);
    if (value == nullptr) continue;
    // The overload is picked by the field's type; a refused value leaves the field as it was.
    std::visit([&](auto field) { take(row, *value, s.*field); }, row.field);
  }
}

}  // namespace zirta
