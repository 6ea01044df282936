#include <glib.h>

#include "zirta/platform/desktop/desktop.h"

namespace zirta::platform::desktop {

std::optional<std::string> percentDecoded(std::string_view text) {
  // GLib refuses a malformed escape (NULL) and, unlike g_uri_unescape_string, passes "%00" on
  // as a NUL byte for the caller to judge.
  GBytes* bytes = g_uri_unescape_bytes(text.data(), static_cast<gssize>(text.size()),
                                       /*illegal_characters=*/nullptr, nullptr);
  if (bytes == nullptr) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string decoded = data == nullptr ? std::string() : std::string(data, size);
  g_bytes_unref(bytes);
  return decoded;
}

}  // namespace zirta::platform::desktop
