/*
 * Keeps a fixed table of settings, each a store key with a fallback and a check, and uses it both
 * ways. extensionSettingsJSON shows the stored value of each key, or its fallback when the value
 * is missing, empty or refused. applyExtensionSettings gathers the accepted values of a scene
 * object into one change set and writes it in a single update.
 */
#include "zirta/app/extension_settings.h"

#include "zirta/core/unicode.h"
#include "zirta/platform/local_model.h"

namespace zirta {

namespace {

using nlohmann::json;

// A model's name is a short label of the server's list.
constexpr size_t kModelNameLimit = 200;

bool isText(const json& value) { return value.is_string(); }

const ExtensionSetting kExtensionSettings[] = {
    // The local model server: loopback only, so no setting sends a message off the machine.
    {.key = platform::kLocalModelBaseKey,
     .fallback = [] { return json(platform::kDefaultLocalModelBase); },
     .accepts =
         [](const json& value) {
           return isText(value) && platform::isLoopbackAddress(value.get_ref<const std::string&>());
         }},
    {.key = platform::kLocalModelNameKey,
     .fallback = [] { return json(""); },
     .accepts =
         [](const json& value) {
           if (!isText(value)) return false;
           const std::string& name = value.get_ref<const std::string&>();
           // The name must come through each cleaning unchanged, so invalid UTF-8, text that
           // terminalText would alter, or more than kModelNameLimit graphemes refuses it rather
           // than trimming it.
           return validUTF8(name) == name && terminalText(name) == name &&
                  firstGraphemes(name, kModelNameLimit) == name;
         }},
};

}  // namespace

std::span<const ExtensionSetting> extensionSettings() { return kExtensionSettings; }

json extensionSettingsJSON(const platform::Preferences& store) {
  json answer = json::object();
  for (const ExtensionSetting& row : kExtensionSettings) {
    std::optional<json> stored = store.get(row.key);
    bool usable = stored &&
                  !(stored->is_string() && stored->get_ref<const std::string&>().empty()) &&
                  row.accepts(*stored);
    answer[row.key] = usable ? *stored : row.fallback();
  }
  return answer;
}

bool applyExtensionSettings(const platform::Preferences& store, const json& object) {
  // A body that is not an object changes nothing and still counts as success.
  if (!object.is_object()) return true;
  json changes = json::object();
  for (const ExtensionSetting& row : kExtensionSettings) {
    auto it = object.find(row.key);
    if (it == object.end()) continue;
    // The empty text is tested before accepts, so it becomes null in the change set even where the
    // row would refuse it.
    if (it->is_string() && it->get_ref<const std::string&>().empty()) {
      changes[row.key] = nullptr;
    } else if (row.accepts(*it)) {
      changes[row.key] = *it;
    }
  }
  // Nothing accepted means no write, and success is reported.
  if (changes.empty()) return true;
  return store.update(changes);
}

}  // namespace zirta
