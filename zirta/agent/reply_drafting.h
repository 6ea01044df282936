// Drafting the user's reply to a waiting message with the chosen engine (Claude Code when chosen
// and installed, otherwise the on-device model), and the reply instructions built from the
// user's style and signature, which the Claude reading engine reuses. Blocking; thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "zirta/core/settings.h"
#include "zirta/platform/home.h"

namespace zirta {

// What the scene shows when no reply comes back: no engine can answer, or the engine failed.
inline constexpr const char* kNoAgentMessage =
    "Nessun agente disponibile: attiva Apple Intelligence o installa Claude Code";
inline constexpr const char* kAgentSilentMessage = "L'agente non ha risposto, riprova";

// Seconds either engine may take to draft one reply.
inline constexpr double kReplyTimeout = 90;

// The system prompt for Claude: how to answer on `channel` ("Email" or any chat), with the
// user's signature for e-mail and their style when they described one.
std::string replyInstructions(const std::string& channel, const Settings& s);

// The reply to `original` from `who` on `channel`, improving `draft` or following `intent` when
// given (either may be empty). Claude Code answers when s.agentEngine is "claude" and the tool
// is installed under `home` or the system folders; otherwise the on-device model named in
// `home`'s preference store, when it is available. Gives the reply trimmed of white space (the
// on-device model's empty reply stays an empty reply); nothing when no engine can answer, the
// engine fails, or it does not answer within about 90 seconds.
std::optional<std::string> agentReply(const std::string& original, const std::string& who,
                                      const std::string& channel, const std::string& draft,
                                      const std::string& intent, const Settings& s,
                                      const std::filesystem::path& home = platform::home());

// Whether the chosen agent can answer: Claude Code installed when s.agentEngine is "claude",
// otherwise the on-device model available.
bool agentAvailable(const Settings& s, const std::filesystem::path& home = platform::home());

}  // namespace zirta
