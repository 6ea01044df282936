// Handing an address or an application to the desktop: what the user's default handler for the
// address's scheme does with it is up to the desktop. Without a display (no DISPLAY and no
// WAYLAND_DISPLAY in the environment) nothing opens. Thread-safe; the calls return once the
// handler has been started, without waiting for it.
#pragma once

#include <optional>
#include <string>

namespace zirta::platform {

// Whether this process can show anything to the user.
bool hasDisplay();

// Opens `address` with the default handler of its scheme. False when the address is not a valid
// URI, there is no display, or no handler takes it.
bool openURI(const std::string& address);

// The shown name of the user's default application for addresses of `scheme` ("imessage",
// "mailto"); nothing when no application takes them. Needs no display.
std::optional<std::string> uriSchemeHandler(const std::string& scheme);

// Whether an application with the desktop entry "{identifier}.desktop" is installed.
bool applicationInstalled(const std::string& identifier);

// Starts the application with the identifier `identifier` (the desktop entry
// "{identifier}.desktop"). False when it is not installed or there is no display.
bool openApplication(const std::string& identifier);

}  // namespace zirta::platform
