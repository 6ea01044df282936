#include "zirta/platform/percent_decoding.h"

#include "zirta/platform/desktop_module.h"

namespace zirta::platform {

std::optional<std::string> percentDecoded(std::string_view text) {
  // Most texts hold no escape at all: they need no module.
  if (text.find('%') == std::string_view::npos) return std::string(text);
  const DesktopTable* desktop = desktopModule();
  if (desktop == nullptr) return std::nullopt;
  return desktop->percentDecoded(text);
}

}  // namespace zirta::platform
