#include <glib.h>

#include "zirta/platform/desktop/desktop.h"

namespace zirta::platform::desktop {

bool validURI(const std::string& address) {
  return g_uri_is_valid(address.c_str(), G_URI_FLAGS_NONE, nullptr);
}

std::optional<URIParts> parseURI(const std::string& address) {
  GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_ENCODED_PATH, nullptr);
  if (uri == nullptr) return std::nullopt;
  URIParts parts;
  if (const char* host = g_uri_get_host(uri)) parts.host = host;
  parts.path = g_uri_get_path(uri);
  g_uri_unref(uri);
  return parts;
}

}  // namespace zirta::platform::desktop
