// The settings beyond the user's configuration record, each under its own key of the preference
// store, which the scene reads and changes through /api/estensioni: one row each, with how a
// value from the scene is checked. An empty text removes the key, so its default holds again.
// Thread-safe: every change is one locked write of the store.
#pragma once

#include <nlohmann/json.hpp>
#include <span>

#include "zirta/platform/preferences.h"

namespace zirta {

struct ExtensionSetting {
  const char* key;  // in the store and in the scene's answer
  // The value shown when the store holds none.
  nlohmann::json (*fallback)();
  // Whether a value from the scene may be stored (an empty text always may: it removes).
  bool (*accepts)(const nlohmann::json& value);
};

// Every such setting.
std::span<const ExtensionSetting> extensionSettings();

// Each row's key with its stored value, or its fallback when none or not of its form.
nlohmann::json extensionSettingsJSON(const platform::Preferences& store);

// Stores every known key of `object` whose value its row accepts, in one write; the rest is
// left alone. False when the store could not be written.
bool applyExtensionSettings(const platform::Preferences& store, const nlohmann::json& object);

}  // namespace zirta
