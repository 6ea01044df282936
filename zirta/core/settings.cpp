/*
 * Converts Settings to and from a preference-store JSON object by walking kSettingRows. For each
 * row, a visitor on the member pointer chooses a coercing reader by the field's type when reading,
 * and assigns the field when writing; AlertTarget goes through its text value both ways. Absent
 * keys leave the defaults, and values of the wrong type are coerced rather than rejected.
 */
#include "zirta/core/settings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "zirta/core/texts.h"
#include "zirta/platform/preferences.h"

namespace zirta {

namespace texts = core_texts;

using nlohmann::json;

std::string_view alertTargetValue(AlertTarget target) {
  switch (target) {
    case AlertTarget::kTrelvo:
      return "trelvo";
    case AlertTarget::kMac:
      return "mac";
    case AlertTarget::kAuto:
      // kAuto falls through to the return after the switch, which also covers any value outside
      // the three cases.
      break;
  }
  return "auto";
}

std::string_view alertTargetLabel(AlertTarget target) {
  switch (target) {
    case AlertTarget::kTrelvo:
      return texts::kAlertsTrelvo;
    case AlertTarget::kMac:
      return texts::kAlertsMac;
    case AlertTarget::kAuto:
      break;
  }
  return texts::kAlertsAuto;
}

std::optional<AlertTarget> alertTargetFrom(std::string_view value) {
  // The match is exact and case-sensitive: "Mac" gives nothing.
  for (AlertTarget t : {AlertTarget::kAuto, AlertTarget::kTrelvo, AlertTarget::kMac}) {
    if (alertTargetValue(t) == value) return t;
  }
  return std::nullopt;
}

namespace {

// Readers in the manner of a preference store: any stored value is read as the asked type,
// the way NSUserDefaults coerces numbers, booleans and numeric texts.
bool readBool(const json& v, bool fallback) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (s == "YES" || s == "yes" || s == "true" || s == "TRUE") return true;
    if (s == "NO" || s == "no" || s == "false" || s == "FALSE") return false;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // Other texts are true only when they begin with a nonzero number: "2x" is true, while "0" and
    // "abc" are false.
    return end != s.c_str() && d != 0;
  }
  // Only values such as null, arrays and objects keep the field's current value.
  return fallback;
}

double readDouble(const json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  // A text that does not begin with a number reads as 0.
  if (v.is_string()) return std::strtod(v.get_ref<const std::string&>().c_str(), nullptr);
  return 0;
}

int readInt(const json& v) {
  if (v.is_number_integer()) {
    auto i = v.get<int64_t>();
    // Integers outside int's range are clamped to its ends rather than wrapped.
    if (i > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (i < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(i);
  }
  double d = readDouble(v);
  // NaN and infinity read as 0; finite values are clamped, then truncated toward zero: 2.9 gives
  // 2, and -2147483648.0 gives int's minimum.
  if (!std::isfinite(d)) return 0;
  if (d >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (d <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(d);
}

std::vector<std::string> readList(const json& v) {
  std::vector<std::string> out;
  if (!v.is_array()) return out;
  for (const auto& e : v) {
    // One entry that is not text empties the whole list; it is not skipped.
    if (!e.is_string()) return {};
    out.push_back(e.get<std::string>());
  }
  return out;
}

std::string readText(const json& v, const std::string& fallback) {
  return v.is_string() ? v.get<std::string>() : fallback;
}

}  // namespace

Settings Settings::current(const platform::Preferences& store) { return fromObject(store.all()); }

Settings Settings::fromObject(const json& stored) {
  // A stored value that is not an object is read as empty, so every setting keeps its default.
  static const json kEmpty = json::object();
  const json& all = stored.is_object() ? stored : kEmpty;
  Settings s;
  for (const SettingRow& row : kSettingRows) {
    auto it = all.find(row.stored);
    if (it == all.end()) continue;
    const json& v = *it;
    std::visit(
        [&](auto member) {
          // `member` is the pointer-to-member held by the row's variant, and `s.*member` is that
          // field of s.
          auto& field = s.*member;
          using Field = std::remove_reference_t<decltype(field)>;
          if constexpr (std::is_same_v<Field, bool>) {
            field = readBool(v, field);
          } else if constexpr (std::is_same_v<Field, int>) {
            field = readInt(v);
          } else if constexpr (std::is_same_v<Field, double>) {
            field = readDouble(v);
          } else if constexpr (std::is_same_v<Field, std::string>) {
            field = readText(v, field);
          } else if constexpr (std::is_same_v<Field, std::vector<std::string>>) {
            field = readList(v);
          } else if constexpr (std::is_same_v<Field, AlertTarget>) {
            // A value that is not text leaves the field as it is; an unknown text resets it to
            // kAuto.
            if (v.is_string())
              field = alertTargetFrom(v.get<std::string>()).value_or(AlertTarget::kAuto);
          }
        },
        row.field);
  }
  return s;
}

Settings Settings::current() { return current(platform::Preferences::standard()); }

bool Settings::save(const platform::Preferences& store) const {
  return store.modify([this](json& object) { writeInto(object); });
}

void Settings::writeInto(json& values) const {
  for (const SettingRow& row : kSettingRows) {
    std::visit(
        [&](auto member) {
          const auto& field = this->*member;
          if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, AlertTarget>) {
            // Stored as its text, not as the enum's number, so that alertTargetFrom can read it
            // back.
            values[row.stored] = std::string(alertTargetValue(field));
          } else {
            values[row.stored] = field;
          }
        },
        row.field);
  }
}

bool Settings::save() const { return save(platform::Preferences::standard()); }

}  // namespace zirta
