#include "zirta/core/settings.h"

#include <cmath>
#include <limits>

namespace zirta {

using nlohmann::json;

std::string_view alertTargetValue(AlertTarget target) {
  switch (target) {
    case AlertTarget::kTrelvo: return "trelvo";
    case AlertTarget::kMac: return "mac";
    case AlertTarget::kAuto: break;
  }
  return "auto";
}

std::string_view alertTargetLabel(AlertTarget target) {
  switch (target) {
    case AlertTarget::kTrelvo: return "Solo Trelvo";
    case AlertTarget::kMac: return "Solo notifiche del Mac";
    case AlertTarget::kAuto: break;
  }
  return "Trelvo se è aperta, altrimenti il Mac";
}

std::optional<AlertTarget> alertTargetFrom(std::string_view value) {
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
    return end != s.c_str() && d != 0;
  }
  return fallback;
}

double readDouble(const json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) return std::strtod(v.get_ref<const std::string&>().c_str(), nullptr);
  return 0;
}

int readInt(const json& v) {
  if (v.is_number_integer()) {
    auto i = v.get<int64_t>();
    if (i > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (i < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(i);
  }
  double d = readDouble(v);
  if (!std::isfinite(d)) return 0;
  if (d >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (d <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(d);
}

std::vector<std::string> readList(const json& v) {
  std::vector<std::string> out;
  if (!v.is_array()) return out;
  for (const auto& e : v) {
    if (!e.is_string()) return {};
    out.push_back(e.get<std::string>());
  }
  return out;
}

std::string readText(const json& v, const std::string& fallback) {
  return v.is_string() ? v.get<std::string>() : fallback;
}

}  // namespace

Settings Settings::current(const platform::Preferences& store) {
  json all = store.all();
  Settings s;
  auto has = [&](const char* key) { return all.contains(key); };
  auto boolean = [&](const char* key, bool& field) {
    if (has(key)) field = readBool(all[key], field);
  };
  auto integer = [&](const char* key, int& field) {
    if (has(key)) field = readInt(all[key]);
  };
  auto text = [&](const char* key, std::string& field) {
    if (has(key)) field = readText(all[key], field);
  };
  auto list = [&](const char* key, std::vector<std::string>& field) {
    if (has(key)) field = readList(all[key]);
  };
  boolean("eveningOn", s.eveningOn);
  integer("evening", s.evening);
  boolean("morningOn", s.morningOn);
  integer("morning", s.morning);
  if (has("minHours")) s.minHours = readDouble(all["minHours"]);
  boolean("whatsapp", s.whatsapp);
  boolean("groups", s.groups);
  boolean("mail", s.mail);
  boolean("messages", s.messages);
  if (has("alerts") && all["alerts"].is_string()) {
    s.alerts = alertTargetFrom(all["alerts"].get<std::string>()).value_or(AlertTarget::kAuto);
  }
  list("hiddenStars", s.hiddenStars);
  list("extraStars", s.extraStars);
  boolean("onboarded", s.onboarded);
  text("seenVersion", s.seenVersion);
  list("vip", s.vip);
  boolean("calls", s.calls);
  boolean("silence", s.silence);
  boolean("silenceWeekdays", s.silenceWeekdays);
  integer("minutesPer", s.minutesPer);
  text("agentStyle", s.agentStyle);
  text("signature", s.signature);
  text("agentEngine", s.agentEngine);
  return s;
}

Settings Settings::current() { return current(platform::Preferences::standard()); }

bool Settings::save(const platform::Preferences& store) const {
  json values = {
      {"eveningOn", eveningOn},
      {"evening", evening},
      {"morningOn", morningOn},
      {"morning", morning},
      {"minHours", minHours},
      {"whatsapp", whatsapp},
      {"groups", groups},
      {"mail", mail},
      {"messages", messages},
      {"alerts", std::string(alertTargetValue(alerts))},
      {"hiddenStars", hiddenStars},
      {"extraStars", extraStars},
      {"onboarded", onboarded},
      {"seenVersion", seenVersion},
      {"vip", vip},
      {"calls", calls},
      {"silence", silence},
      {"silenceWeekdays", silenceWeekdays},
      {"minutesPer", minutesPer},
      {"agentStyle", agentStyle},
      {"signature", signature},
      {"agentEngine", agentEngine},
  };
  return store.update(values);
}

bool Settings::save() const { return save(platform::Preferences::standard()); }

}  // namespace zirta
