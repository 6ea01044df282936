#include <gio/gio.h>

#include "zirta/platform/desktop/desktop.h"

namespace zirta::platform::desktop {

namespace {

// The installed application with the desktop entry "{identifier}.desktop", with a reference the
// caller releases; nullptr when there is none.
GAppInfo* installedApplication(const std::string& identifier) {
  const std::string wanted = identifier + ".desktop";
  GAppInfo* found = nullptr;
  GList* all = g_app_info_get_all();
  for (GList* item = all; item != nullptr; item = item->next) {
    GAppInfo* info = G_APP_INFO(item->data);
    const char* id = g_app_info_get_id(info);
    if (id != nullptr && wanted == id) {
      found = G_APP_INFO(g_object_ref(info));
      break;
    }
  }
  g_list_free_full(all, g_object_unref);
  return found;
}

}  // namespace

bool openFile(const std::filesystem::path& file, const std::string& application) {
  GFile* target = g_file_new_for_path(file.c_str());
  GError* error = nullptr;
  bool opened = false;
  if (GAppInfo* app = installedApplication(application)) {
    GList files{target, nullptr, nullptr};
    opened = g_app_info_launch(app, &files, nullptr, &error);
    g_object_unref(app);
  } else {
    char* uri = g_file_get_uri(target);
    opened = g_app_info_launch_default_for_uri(uri, nullptr, &error);
    g_free(uri);
  }
  if (error != nullptr) g_error_free(error);
  g_object_unref(target);
  return opened;
}

}  // namespace zirta::platform::desktop
