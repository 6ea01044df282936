/*
 * Finds the claude executable, runs it once per question with a fixed argument list, asks the
 * local model server named in the preference store whether it answers, and picks between the two
 * engines. chosenEngine ties these together: it looks at the Settings value first, then, for a
 * user with no stored choice, at the store, the executable and the model server. Nothing is
 * cached, so every call looks again.
 */
#include "zirta/agent/engines.h"

#include <cstdlib>
#include <vector>

#include "zirta/core/unicode.h"
#include "zirta/platform/command_runner.h"
#include "zirta/platform/local_model.h"
#include "zirta/platform/preferences.h"

namespace zirta {

namespace {

// The preference key of the engine setting, from the settings' table.
const char* engineKey() {
  // Finds the row whose member pointer is Settings::agentEngine and returns its stored name. For
  // rows that hold another member type, get_if gives nullptr and the row is skipped.
  for (const SettingRow& row : kSettingRows) {
    const auto* field = std::get_if<std::string Settings::*>(&row.field);
    if (field != nullptr && *field == &Settings::agentEngine) return row.stored;
  }
  return "";
}

}  // namespace

std::optional<std::string> claudeCodePath(const std::filesystem::path& home,
                                          std::string_view searchPath) {
  std::vector<std::string> candidates = {(home / ".local/bin/claude").string(),
                                         "/opt/homebrew/bin/claude", "/usr/local/bin/claude"};
  // A relative folder of PATH would depend on where we were started: only absolute ones count.
  for (size_t start = 0; start <= searchPath.size();) {
    // The last segment has no ':', so end becomes size(), and the loop stops once start reaches
    // size()+1. An empty segment, as in "a::b" or after a trailing ':', fails starts_with('/') and
    // is skipped.
    size_t end = searchPath.find(':', start);
    if (end == std::string_view::npos) end = searchPath.size();
    std::string_view folder = searchPath.substr(start, end - start);
    if (folder.starts_with('/')) candidates.push_back((std::filesystem::path(folder) / "claude"));
    start = end + 1;
  }
  return platform::firstExisting(candidates);
}

std::optional<std::string> claudeCodePath(const std::filesystem::path& home) {
  const char* path = std::getenv("PATH");
  // An unset PATH counts as an empty one, so only the three fixed places are tried.
  return claudeCodePath(home, path != nullptr ? path : "");
}

std::optional<std::string> runClaude(const std::string& system, const std::string& prompt,
                                     double timeout, const std::filesystem::path& home) {
  auto path = claudeCodePath(home);
  if (!path) return std::nullopt;
  auto out = platform::run(*path,
                           {"-p", "--output-format", "text", "--no-session-persistence",
                            "--strict-mcp-config", "--setting-sources", "", "--disallowedTools",
                            "Bash Edit Write Read Glob Grep WebFetch WebSearch Task NotebookEdit",
                            "--system-prompt", system, prompt},
                           timeout);
  if (!out) return std::nullopt;
  std::string answer(trimWhiteSpace(*out));
  // A run that printed only white space gives nothing, just as a failed run does.
  if (answer.empty()) return std::nullopt;
  return answer;
}

bool modelAvailable(const platform::Preferences& store) {
  return platform::modelAvailable(platform::LocalModelServer::fromPreferences(store).base);
}

std::string chosenEngine(const Settings& s, const std::filesystem::path& home) {
  // An explicit claude choice falls back to kEngineApple when no executable is found. Any other
  // stored value also gives kEngineApple, including "Claude" with a capital or an empty string.
  if (s.agentEngine == kEngineClaude) return claudeCodePath(home) ? kEngineClaude : kEngineApple;
  const platform::Preferences store(home);
  // Never chosen: the on-device model when it answers, else Claude Code when it is there.
  if (!store.get(engineKey()) && claudeCodePath(home) && !modelAvailable(store)) {
    return kEngineClaude;
  }
  return kEngineApple;
}

}  // namespace zirta
