// Running AppleScript through the osascript tool, and quoting values for AppleScript's string
// literals. Thread-safe: runs share no state.
#pragma once

#include <string>
#include <string_view>

namespace zirta {

inline constexpr const char* kOsascriptPath = "/usr/bin/osascript";

struct AppleScriptResult {
  bool ok = false;
  std::string text;  // the script's output when ok, the error text otherwise
  bool missing = false;  // osascript could not be started at all (as on Linux)
};

// `value` as an AppleScript string literal: between double quotes, every backslash doubled and
// then every double quote escaped with a backslash. Line breaks stay as they are.
std::string appleScriptQuoted(std::string_view value);

// Runs `script` with `osascript` ("-e" and the script as arguments, no shell). On exit status 0
// gives the standard output trimmed of white space. A tool that cannot start gives
// "osascript non parte"; one still running after `timeout` seconds is stopped (terminated, then
// killed) and gives "non risponde"; any other failure gives appleScriptError of its standard
// error.
AppleScriptResult appleScript(const std::string& script, double timeout,
                              const std::string& osascript = kOsascriptPath);

// The user-facing part of osascript's standard error: trimmed, only what follows the first
// "execution error: ", without a trailing error number such as " (-1728)". "errore AppleScript"
// when nothing is left.
std::string appleScriptError(std::string_view standardError);

}  // namespace zirta
