#include "zirta/platform/local_model.h"

#include <chrono>

#include "zirta/platform/desktop_module.h"
#include "zirta/platform/preferences.h"

// The HTTP exchanges (libcurl) live in the desktop module, loaded by the first call that needs
// the server; without the module no address is loopback and no server answers.
namespace zirta::platform {

LocalModelServer LocalModelServer::fromPreferences(const Preferences& store) {
  LocalModelServer server;
  nlohmann::json all = store.all();
  auto text = [&](const char* key) -> std::string {
    auto it = all.find(key);
    return it != all.end() && it->is_string() ? it->get<std::string>() : "";
  };
  if (std::string base = text(kLocalModelBaseKey); !base.empty()) server.base = base;
  server.model = text(kLocalModelNameKey);
  return server;
}

bool isLoopbackAddress(std::string_view base) {
  const DesktopTable* desktop = desktopModule();
  return desktop != nullptr && desktop->isLoopbackAddress(base);
}

std::optional<std::vector<std::string>> listModels(std::string_view base, double timeout) {
  const auto start = std::chrono::steady_clock::now();
  const DesktopTable* desktop = desktopModule();
  if (desktop == nullptr) return std::nullopt;
  // Loading the module the first time counts against the caller's time.
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  return desktop->listModels(base, timeout - spent.count());
}

bool modelAvailable(std::string_view base) {
  auto models = listModels(base, 2);
  return models && !models->empty();
}

std::optional<std::string> chatCompletion(const LocalModelServer& server, const std::string& system,
                                          const std::string& user,
                                          const std::optional<JsonSchemaFormat>& format,
                                          double timeout) {
  const auto start = std::chrono::steady_clock::now();
  const DesktopTable* desktop = desktopModule();
  if (desktop == nullptr) return std::nullopt;
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  return desktop->chatCompletion(server, system, user, format, timeout - spent.count());
}

}  // namespace zirta::platform
