#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "zirta/platform/desktop/desktop.h"

namespace zirta::platform::desktop {

bool openURI(const std::string& address) {
  GError* error = nullptr;
  bool opened = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error);
  if (error != nullptr) g_error_free(error);
  return opened;
}

std::optional<std::string> uriSchemeHandler(const std::string& scheme) {
  GAppInfo* info = g_app_info_get_default_for_uri_scheme(scheme.c_str());
  if (info == nullptr) return std::nullopt;
  const char* name = g_app_info_get_display_name(info);
  std::string shown = name != nullptr ? name : "";
  g_object_unref(info);
  return shown;
}

bool applicationInstalled(const std::string& identifier) {
  GDesktopAppInfo* info = g_desktop_app_info_new((identifier + ".desktop").c_str());
  if (info == nullptr) return false;
  g_object_unref(info);
  return true;
}

bool openApplication(const std::string& identifier) {
  const std::string wanted = identifier + ".desktop";
  bool opened = false;
  GList* all = g_app_info_get_all();
  for (GList* item = all; item != nullptr; item = item->next) {
    GAppInfo* info = G_APP_INFO(item->data);
    const char* id = g_app_info_get_id(info);
    if (id == nullptr || wanted != id) continue;
    GError* error = nullptr;
    opened = g_app_info_launch(info, nullptr, nullptr, &error);
    if (error != nullptr) g_error_free(error);
    break;
  }
  g_list_free_full(all, g_object_unref);
  return opened;
}

}  // namespace zirta::platform::desktop
