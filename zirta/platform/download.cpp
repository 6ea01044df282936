#include "zirta/platform/download.h"

#include "zirta/platform/desktop_module.h"

namespace zirta::platform {

std::optional<std::string> download(const DownloadRequest& request) {
  // libcurl sends header values as they are: a line break would start a header of its own.
  if (request.userAgent.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
    return std::nullopt;
  }
  const DesktopTable* desktop = desktopModule();
  if (desktop == nullptr) return std::nullopt;
  return desktop->download(request);
}

}  // namespace zirta::platform
