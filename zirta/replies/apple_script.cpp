/*
 * Runs AppleScript in a separate osascript process and turns the outcome into an
 * AppleScriptResult, cutting the user-facing message out of the tool's standard error. It also
 * quotes values for AppleScript string literals. Nothing is shared between calls.
 */
#include "zirta/replies/apple_script.h"

#include "zirta/core/unicode.h"
#include "zirta/platform/process.h"
#include "zirta/replies/texts.h"

namespace zirta {

namespace texts = reply_texts;

namespace {

// `text` without a trailing " (123)" or " (-123)". Matched by hand: the tool's error text comes
// from outside, and a backtracking matcher recurses once per digit.
std::string_view withoutErrorNumber(std::string_view text) {
  // Scans back from the closing parenthesis: for "x (-17)" the digits start at index 4, the '-'
  // moves that to 3, and " (" before it leaves "x".
  if (!text.ends_with(')')) return text;
  size_t digitsEnd = text.size() - 1;
  size_t at = digitsEnd;
  while (at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9') --at;
  // No digits at all, as in "(codice)", means there is no error number.
  if (at == digitsEnd) return text;
  if (at > 0 && text[at - 1] == '-') --at;
  if (at < 2 || text[at - 1] != '(' || text[at - 2] != ' ') return text;
  return text.substr(0, at - 2);
}

}  // namespace

std::string appleScriptQuoted(std::string_view value) {
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

AppleScriptResult appleScript(const std::string& script, double timeout,
                              const std::string& osascript) {
  platform::ProcessResult run = platform::runProcess(osascript, {"-e", script}, timeout);
  // Only a process that never started sets missing, so callers can tell an absent tool from a
  // failing script.
  if (!run.started) return {false, std::string(texts::kOsascriptMissing), true};
  if (run.timedOut) return {false, std::string(texts::kOsascriptHung)};
  // Any non-zero status, including death by a signal, falls through to the standard error.
  if (run.status == 0) return {true, std::string(trimWhiteSpace(run.out))};
  return {false, appleScriptError(run.err)};
}

std::string appleScriptError(std::string_view standardError) {
  static constexpr std::string_view kMarker = "execution error: ";
  std::string_view text = trimWhiteSpace(standardError);
  if (auto at = text.find(kMarker); at != std::string_view::npos) {
    text = text.substr(at + kMarker.size());
  }
  text = withoutErrorNumber(text);
  if (text.empty()) return std::string(texts::kAppleScriptFailed);
  return std::string(text);
}

}  // namespace zirta
