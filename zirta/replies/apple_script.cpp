#include "zirta/replies/apple_script.h"

#include <regex>

#include "zirta/core/unicode.h"
#include "zirta/platform/process.h"
#include "zirta/replies/texts.h"

namespace zirta {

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
  if (!run.started) return {false, std::string(texts::kOsascriptMissing)};
  if (run.timedOut) return {false, std::string(texts::kOsascriptHung)};
  if (run.status == 0) return {true, std::string(trimWhiteSpace(run.out))};
  return {false, appleScriptError(run.err)};
}

std::string appleScriptError(std::string_view standardError) {
  static constexpr std::string_view kMarker = "execution error: ";
  std::string_view text = trimWhiteSpace(standardError);
  if (auto at = text.find(kMarker); at != std::string_view::npos) {
    text = text.substr(at + kMarker.size());
  }
  static const std::regex kErrorNumber(R"( \(-?\d+\)$)");
  std::string cleaned = std::regex_replace(std::string(text), kErrorNumber, "");
  if (cleaned.empty()) return std::string(texts::kAppleScriptFailed);
  return cleaned;
}

}  // namespace zirta
