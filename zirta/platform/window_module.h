// The window module: the scene window and its web view need GTK and WebKitGTK, whose libraries
// the command line and the background agent (which starts every 120 seconds) must never load. They
// are built into a module of their own, libzirta-window.so beside the executable, which links
// nothing of the program's library: the program loads it with dlopen only when it starts the
// window application and hands it one table with everything the window needs of the program.
//
// The program and the module are built together by the same compiler from this header, so the
// table speaks our own types; its version and size guard against a module left over from another
// build. The module runs the window's main loop on the thread that called it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zirta/platform/ascii.h"

namespace zirta::platform {

// The module's file name, looked for in the folder of the running executable.
inline constexpr const char* kWindowModuleFile = "libzirta-window.so";
// Raised whenever a member is added to the tables below or one changes its type.
inline constexpr uint32_t kWindowTableVersion = 3;

// One request of the page to its own scheme, orlea://app/{path}?{query}, as the web view hands
// it over and the routes read it.
struct WebRequest {
  std::string method = "GET";
  std::string path;   // still percent-encoded; empty counts as "/"
  std::string query;  // the raw query, without "?"
  // In the order they came, names in any case; a repeated header is there each time.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // a POST's form-encoded parameters
};

// The answer to a request; "Content-Type" among the headers names the body's type.
struct WebAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The value of the first header called `name` in any case, or empty.
  std::string header(std::string_view name) const {
    const std::string wanted = asciiLower(name);
    for (const auto& [key, value] : headers) {
      if (asciiLower(key) == wanted) return value;
    }
    return {};
  }
};

// The window's size in pixels and whether it is maximised.
struct WindowGeometry {
  int width = 1360;
  int height = 860;
  bool maximised = false;
};

// A script's outcome: its value as text (a text as it is, undefined as empty text, anything else
// as its JSON text), or the description of its failure.
struct ScriptResult {
  bool ok = false;
  std::string text;
};

// What the running window offers the program, handed over once the window exists.
struct WindowServices {
  // Runs `work` on the window's main loop `delay` seconds from now. Any thread.
  std::function<void(std::function<void()> work, double delay)> runOnMain;
  // Ends the main loop, as the "quit" action does. Any thread.
  std::function<void()> quit;
  // Runs `body` as the body of an asynchronous function in the page's own script world, once
  // the first page has finished loading, and calls `done` on the main loop when its promise
  // settles. Main loop only.
  std::function<void(const std::string& body, std::function<void(const ScriptResult&)> done)>
      runScript;
  // Puts `text` on the clipboard as plain text; false when the main loop did not take it. Any
  // thread (another thread waits for the main loop).
  std::function<bool(const std::string& text)> writeClipboard;
};

// Everything the window needs of the program. The module reads it on its main loop only.
struct WindowTable {
  uint32_t version = kWindowTableVersion;
  uint32_t size = sizeof(WindowTable);

  // The application's identifier, its bus name.
  std::string applicationId;
  // Take the bus name over from a running copy instead of handing the start to it.
  bool replace = false;
  // The scene's address, loaded once the window is shown.
  std::string address;
  // The key the page's requests to "/api/" carry in `keyHeader`: lower-case hexadecimal.
  std::string pageKey;
  std::string keyHeader;
  // The application's icon, when there is one.
  std::optional<std::filesystem::path> icon;
  // The version the dialog about the program shows.
  std::string programVersion;
  // The size and state the window opens with.
  WindowGeometry geometry;
  // The scene is always told that it is visible.
  bool alwaysVisible = false;

  // Answers one request of the page. A request whose path begins with "/api/" is handed over on
  // a thread of its own (it may block for minutes); any other on the main loop.
  std::function<WebAnswer(const WebRequest& request)> answer;
  // Opens an http or https address that the page tried to navigate to or open in a new window.
  // Main loop.
  std::function<void(const std::string& address)> openExternal;
  // Keeps the window's size and state; called on the main loop when the application ends.
  std::function<void(const WindowGeometry& geometry)> saveGeometry;
  // The script that opens the place of the notification the server knows as `id`, when the user
  // clicked it (its default action or "Apri"); nothing for a notification that is not ours.
  // Main loop.
  std::function<std::optional<std::string>(uint32_t id)> notificationOpening;
  // Called once on the main loop when the window exists, before the scene's address loads.
  std::function<void(const WindowServices& services)> started;
};

// What running the window came to.
enum class WindowOutcome : int {
  kRan = 0,         // the main loop ran and ended (or a running copy took the start over)
  kNoDisplay = 1,   // no display could be opened: nothing was shown
  kWrongTable = 2,  // the table comes from another build
};

using RunWindowFunction = int (*)(const WindowTable* table);

// The module's entry point, loaded from the running executable's own folder; the module stays
// loaded for the life of the process. Null when it cannot be loaded: `problem` then says why.
RunWindowFunction loadWindowModule(std::string* problem);

}  // namespace zirta::platform

// The module's one exported symbol: runs the window application described by `table` on the
// calling thread until it ends and answers a WindowOutcome.
extern "C" __attribute__((visibility("default"))) int zirtaRunWindow(
    const zirta::platform::WindowTable* table);
