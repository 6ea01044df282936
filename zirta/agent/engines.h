// The two language-model engines that read messages and draft replies: the Claude Code
// command-line tool, run once per question, and the on-device model, a local chat-completions
// server on loopback named in the preference store. Blocking calls; thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zirta/core/settings.h"
#include "zirta/platform/home.h"
#include "zirta/platform/preferences.h"

namespace zirta {

// Seconds one Claude Code run may take unless the caller says otherwise.
inline constexpr double kClaudeTimeout = 90;

// The first executable of ~/.local/bin/claude (under `home`), /opt/homebrew/bin/claude,
// /usr/local/bin/claude, then "claude" in each absolute folder of `searchPath` (a PATH value;
// the process's own when not given), or nothing.
std::optional<std::string> claudeCodePath(const std::filesystem::path& home = platform::home());
std::optional<std::string> claudeCodePath(const std::filesystem::path& home,
                                          std::string_view searchPath);

// Runs Claude Code once in print mode, with no tools, no session kept and no settings files,
// `system` as its system prompt and `prompt` as the question. Gives its standard output trimmed
// of white space; nothing when the tool is missing, fails, times out or prints only white space.
std::optional<std::string> runClaude(const std::string& system, const std::string& prompt,
                                     double timeout = kClaudeTimeout,
                                     const std::filesystem::path& home = platform::home());

// The on-device model answers: the local model server named in `store` lists a model within
// 2 seconds. Asked afresh at each call.
bool modelAvailable(const platform::Preferences& store = platform::Preferences::standard());

// The engine to use now: "claude" when the user chose it and the tool is installed; when the
// user never chose (no "agentEngine" in `home`'s store), the first engine ready in the order
// "apple", "claude"; otherwise "apple".
std::string chosenEngine(const Settings& s, const std::filesystem::path& home = platform::home());

}  // namespace zirta
