// The routes of the settings and of the machine: the settings' form, the silence, the week's
// figures, a test notification, and handing addresses to the desktop.
#include "zirta/agent/engines.h"
#include "zirta/app/extension_settings.h"
#include "zirta/app/routes.h"
#include "zirta/app/settings_json.h"
#include "zirta/app/texts.h"
#include "zirta/core/json_text.h"
#include "zirta/core/settings.h"
#include "zirta/core/time_forms.h"
#include "zirta/platform/open_uri.h"
#include "zirta/platform/preferences.h"
#include "zirta/platform/uri.h"
#include "zirta/scan/scan.h"
#include "zirta/silence/desktop_silence.h"
#include "zirta/silence/silence.h"
#include "zirta/tides/notify.h"
#include "zirta/tides/week_stats.h"

namespace zirta {

namespace {

using nlohmann::json;

// The system settings pane that grants full disk access.
constexpr const char* kFullDiskAccessPane =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

// The scheme of a valid absolute address, as written.
std::string schemeOf(const std::string& address) {
  if (!platform::validURI(address)) return {};
  return address.substr(0, address.find(':'));
}

}  // namespace

RouteAnswer settingsRoute(const QueryMap& parameters, SceneContext& context) {
  const platform::Preferences store(context.home);
  if (auto body = parameters.find("body"); body != parameters.end()) {
    // Read, apply and store under the store's lock, so two switches flipped at once both stay.
    // A store that cannot be written shows in the answer: the settings as they still are.
    if (auto object = parseJSON(body->second); object && object->is_object()) {
      (void)store.modify([&](json& stored) {
        Settings settings = Settings::fromObject(stored);
        applySettingsJSON(settings, *object);
        settings.writeInto(stored);
      });
    }
  }
  return {settingsJSON(Settings::current(store), settingsFacts(store, context.home))};
}

// The settings beyond the scene's settings, by their stored keys: the switches of the stores of
// other platforms ({key: on}), the local model's address and name, and which engines can read
// now ("motori"). A body object sets the switches it names with booleans and the local model's
// keys their rows accept; any other key or value is ignored.
RouteAnswer extensionsRoute(const QueryMap& parameters, SceneContext& context) {
  const platform::Preferences store(context.home);
  if (auto body = parameters.find("body"); body != parameters.end()) {
    if (auto object = parseJSON(body->second); object && object->is_object()) {
      (void)store.modify([&](json& stored) {
        Settings settings = Settings::fromObject(stored);
        for (const SettingRow& row : kSettingRows) {
          const auto* field = std::get_if<bool Settings::*>(&row.field);
          auto value = object->find(row.stored);
          if (row.scene != nullptr || field == nullptr || value == object->end() ||
              !value->is_boolean()) {
            continue;
          }
          settings.*(*field) = value->get<bool>();
        }
        settings.writeInto(stored);
      });
      (void)applyExtensionSettings(store, *object);
    }
  }
  const Settings settings = Settings::current(store);
  json answer = extensionSettingsJSON(store);
  for (const SettingRow& row : kSettingRows) {
    const auto* field = std::get_if<bool Settings::*>(&row.field);
    if (row.scene == nullptr && field != nullptr) answer[row.stored] = settings.*(*field);
  }
  std::optional<std::string> claude = claudeCodePath(context.home);
  answer["motori"] = {{kEngineApple, modelAvailable(store)},
                      {kEngineClaude, claude.has_value()},
                      {"claudePercorso", claude ? json(*claude) : json(nullptr)},
                      {"inUso", chosenEngine(settings, context.home)}};
  return {std::move(answer)};
}

RouteAnswer silenceRoute(const QueryMap& parameters, SceneContext& context) {
  const platform::Preferences store(context.home);
  const Settings settings = Settings::current(store);
  const std::string todo =
      parameters.contains("azione") ? parameters.at("azione") : std::string("stato");
  json answer = json::object();
  if (todo == "prepara") answer["file"] = offerShortcuts(context.silence);
  // "sospesoFino" below tells what the store kept.
  if (todo == "sospendi") (void)store.set(kSilenceSuspendedKey, nowSeconds() + 3600);
  if (todo == "riprendi") (void)store.remove(kSilenceSuspendedKey);
  if (todo == "applica" || todo == "sospendi" || todo == "riprendi") {
    answer["esito"] = applySilence(settings, /*force=*/true, context.silence);
  }
  answer["scorciatoie"] = shortcutsInstalled(context.silence);
  answer["voluto"] = silenceWanted(settings, nowSeconds(), store);
  answer["acceso"] = settings.silence;
  const std::optional<bool> focus = doNotDisturbOn(context.silence);
  answer["nonDisturbare"] = focus ? json(*focus) : json();
  answer["dalle"] = hm(settings.morning);
  answer["alle"] = hm(settings.evening);
  const std::optional<json> until = store.get(kSilenceSuspendedKey);
  answer["sospesoFino"] = until ? *until : json();
  return {std::move(answer)};
}

// The desktop whose Do Not Disturb the silence switches, beside /api/silenzio, whose keys stay
// the same everywhere: whether the silence uses shortcuts here (only they can be prepared), the
// desktop and its notification server found, whether it can be switched (mako needs a
// do-not-disturb mode of the user's), and whether a critical wave still shows during the silence.
RouteAnswer desktopRoute(const QueryMap&, SceneContext& context) {
  if (context.silence.switcher == SilenceSwitch::kShortcuts) {
    return {{{"conScorciatoie", true},
             {"desktop", ""},
             {"server", ""},
             {"commutabile", false},
             {"modoMancante", false},
             {"ondeVisibili", true}}};
  }
  const DesktopFound found = desktopFound(context.home);
  return {{{"conScorciatoie", false},
           {"desktop", found.desktop},
           {"server", found.serverName},
           {"commutabile", found.switchable},
           {"modoMancante", found.modeUndefined},
           {"ondeVisibili", found.criticalShown}}};
}

RouteAnswer weekRoute(const QueryMap&, SceneContext& context) {
  const Week w = weekStats(Settings::current(platform::Preferences(context.home)), context.home);
  return {{{"arrivati", w.arrived},
           {"nelSilenzio", w.duringSilence},
           {"onde", w.waves},
           {"minuti", w.minutes}}};
}

RouteAnswer testNotificationRoute(const QueryMap&, SceneContext& context) {
  const Settings settings = Settings::current(platform::Preferences(context.home));
  const Scan found = scan(settings, ScanContext(context.home));
  TitleAndBody alert{std::string(scene_texts::kTestTitleNothing),
                     std::string(scene_texts::kTestBodyNothing)};
  if (auto summary = notifyTitleAndBody(found.debts)) alert = std::move(*summary);
  return {{{"dove", deliver(alert.title, alert.body, settings, nullptr, context.home)}}};
}

RouteAnswer openRoute(const QueryMap& parameters, SceneContext&) {
  const std::string url = parameter(parameters, "url");
  const std::string scheme = schemeOf(url);
  if (scheme == "https" || scheme == "http") platform::openURI(url);
  return {};
}

RouteAnswer accessRoute(const QueryMap&, SceneContext&) {
  platform::openURI(kFullDiskAccessPane);
  return {};
}

}  // namespace zirta
