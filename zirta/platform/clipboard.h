// The general clipboard. Only the window application has one: it installs the function that
// writes its clipboard when its window starts (the writer hands the work to the interface's
// thread itself). Command-line runs, the background agent and a window process without a
// display have none, and writing to it is skipped. Thread-safe.
#pragma once

#include <functional>
#include <string>

namespace zirta::platform {

// Replaces the clipboard's content with a plain text; false when it could not.
using ClipboardWriter = std::function<bool(const std::string& text)>;

// Installs the process's clipboard; an empty function removes it.
void setClipboardWriter(ClipboardWriter writer);

// Clears the clipboard and puts `text` on it as plain text. False, with nothing done, when the
// process has no clipboard.
bool putOnClipboard(const std::string& text);

}  // namespace zirta::platform
