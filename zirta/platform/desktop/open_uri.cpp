#include <gio/gio.h>

#include "zirta/platform/desktop/desktop.h"

namespace zirta::platform::desktop {

bool openURI(const std::string& address) {
  GError* error = nullptr;
  bool opened = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error);
  if (error != nullptr) g_error_free(error);
  return opened;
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
