/*
 * Builds the system text and the prompt for whichever engine drafts a reply, then asks that
 * engine. agentReply picks the engine with chosenEngine; the Claude path pairs replyInstructions
 * with claudePrompt and returns runClaude's result as it is, with no fallback to the device. The
 * device path checks the model first, spends what is left of kReplyTimeout on one chat completion,
 * and trims the answer. The two prompt builders differ on purpose in message length, newlines and
 * when they add the plain request for a reply.
 */
#include "zirta/agent/reply_drafting.h"

#include <chrono>

#include "zirta/agent/engines.h"
#include "zirta/agent/texts.h"
#include "zirta/core/debt.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/local_model.h"
#include "zirta/platform/preferences.h"

namespace zirta {

namespace texts = agent_texts;

namespace {

// Both limits count graphemes (firstGraphemes), not bytes: a 5000 "è" message reaches Claude as
// 3000 and the device model as 1500.
constexpr size_t kClaudeMessageLimit = 3000;
constexpr size_t kDeviceMessageLimit = 1500;

// The e-mail or chat form, with the signature for e-mail.
std::string channelForm(const std::string& channel, const Settings& s) {
  // The match is exact, so "email" in lower case gets the chat form and no signature.
  if (channel != kChannelMail) return texts::kChatForm;
  std::string form = texts::kEmailForm;
  // The signature goes in as stored, line breaks included; only an empty one is left out.
  if (!s.signature.empty()) form += texts::kSignaturePart + s.signature;
  return form;
}

// The two values fill the pattern's places in order, who then channel; a blank line then ends the
// heading.
std::string messageHeading(const std::string& who, const std::string& channel,
                           const std::string& original, size_t limit) {
  return fill(texts::kMessageFrom, {who, channel}) + "\n" + firstGraphemes(original, limit) +
         "\n\n";
}

std::string claudePrompt(const std::string& original, const std::string& who,
                         const std::string& channel, const std::string& draft,
                         const std::string& intent) {
  std::string prompt = messageHeading(who, channel, original, kClaudeMessageLimit);
  if (!intent.empty()) prompt += texts::kIntentPart + intent + "\n";
  // A draft takes the place of the plain request, while an intent line stays above it; the prompt
  // has no final newline.
  if (!draft.empty()) {
    prompt += texts::kClaudeDraftPart + draft;
  } else {
    prompt += texts::kAskForReply;
  }
  return prompt;
}

std::string deviceInstructions(const std::string& channel, const Settings& s) {
  std::string instructions = texts::kDeviceBase + channelForm(channel, s) + "\n";
  // A style of only white space trims to empty and is dropped; here it follows the form on a new
  // line.
  std::string style(trimWhiteSpace(s.agentStyle));
  if (!style.empty()) instructions += texts::kStylePart + style;
  return instructions;
}

std::string devicePrompt(const std::string& original, const std::string& who,
                         const std::string& channel, const std::string& draft,
                         const std::string& intent) {
  std::string prompt = messageHeading(who, channel, original, kDeviceMessageLimit);
  if (!intent.empty()) prompt += texts::kIntentPart + intent + "\n";
  if (!draft.empty()) {
    prompt += texts::kDeviceDraftPart + draft + "\n";
  } else if (intent.empty()) {
    prompt += std::string(texts::kAskForReply) + "\n";
  }
  return prompt;
}

}  // namespace

std::string replyInstructions(const std::string& channel, const Settings& s) {
  std::string style(trimWhiteSpace(s.agentStyle));
  std::string instructions = texts::kClaudeBase + channelForm(channel, s);
  // Claude's style stays on the same line as the form, after one space.
  if (!style.empty()) instructions += std::string(" ") + texts::kStylePart + style;
  return instructions;
}

std::optional<std::string> agentReply(const std::string& original, const std::string& who,
                                      const std::string& channel, const std::string& draft,
                                      const std::string& intent, const Settings& s,
                                      const std::filesystem::path& home) {
  using Clock = std::chrono::steady_clock;
  if (chosenEngine(s, home) == kEngineClaude) {
    return runClaude(replyInstructions(channel, s),
                     claudePrompt(original, who, channel, draft, intent), kReplyTimeout, home);
  }

  // The availability check counts against the same 90 seconds as the answer.
  const auto start = Clock::now();
  platform::Preferences store(home);
  if (!modelAvailable(store)) return std::nullopt;
  // Seconds remaining after the check, e.g. a 2 s check leaves 88 s for the answer.
  double left = kReplyTimeout - std::chrono::duration<double>(Clock::now() - start).count();
  auto text = platform::chatCompletion(
      platform::LocalModelServer::fromPreferences(store), deviceInstructions(channel, s),
      devicePrompt(original, who, channel, draft, intent), std::nullopt, left);
  if (!text) return std::nullopt;
  // An answer of only white space becomes an empty string, not nothing.
  return std::string(trimWhiteSpace(*text));
}

bool agentAvailable(const Settings& s, const std::filesystem::path& home) {
  // Reads s.agentEngine directly, so with Claude chosen but missing this says false even though
  // agentReply would still answer with the device model.
  if (s.agentEngine == kEngineClaude) return claudeCodePath(home).has_value();
  return modelAvailable(platform::Preferences(home));
}

}  // namespace zirta
