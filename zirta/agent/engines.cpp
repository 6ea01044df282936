#include "zirta/agent/engines.h"

#include "zirta/core/unicode.h"
#include "zirta/platform/command_runner.h"
#include "zirta/platform/local_model.h"
#include "zirta/platform/preferences.h"

namespace zirta {

std::optional<std::string> claudeCodePath(const std::filesystem::path& home) {
  return platform::firstExisting(
      {(home / ".local/bin/claude").string(), "/opt/homebrew/bin/claude", "/usr/local/bin/claude"});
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
  if (answer.empty()) return std::nullopt;
  return answer;
}

bool modelAvailable(const platform::Preferences& store) {
  return platform::modelAvailable(platform::LocalModelServer::fromPreferences(store).base);
}

std::string chosenEngine(const Settings& s, const std::filesystem::path& home) {
  return s.agentEngine == kEngineClaude && claudeCodePath(home) ? kEngineClaude : kEngineApple;
}

}  // namespace zirta
