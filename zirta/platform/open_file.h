// Handing a file to a desktop application, as a double click in a file manager would. Without a
// display (no DISPLAY and no WAYLAND_DISPLAY) nothing opens. Thread-safe; returns once the
// application has been started, without waiting for it.
#pragma once

#include <filesystem>
#include <string>

namespace zirta::platform {

// Opens `file` with the application whose identifier is `application` (the desktop entry
// "{application}.desktop") when it is installed, otherwise with the default application for the
// file's type. False when there is no display or nothing took the file.
bool openFile(const std::filesystem::path& file, const std::string& application);

}  // namespace zirta::platform
