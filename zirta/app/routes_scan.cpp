// The routes of the scan and of what the scene does with its conversations: the payload, fresh
// or cached, after a model reading or a Mail fetch; drafting and sending replies; dismissing,
// keeping and opening conversations.
#include <chrono>
#include <thread>

#include "zirta/agent/reading_engines.h"
#include "zirta/agent/reply_drafting.h"
#include "zirta/app/payload_memory.h"
#include "zirta/app/routes.h"
#include "zirta/app/scan_payload.h"
#include "zirta/app/texts.h"
#include "zirta/core/settings.h"
#include "zirta/core/stored_lists.h"
#include "zirta/core/time_forms.h"
#include "zirta/platform/clipboard.h"
#include "zirta/platform/open_uri.h"
#include "zirta/platform/preferences.h"
#include "zirta/replies/conversation_here.h"
#include "zirta/replies/open_conversation.h"
#include "zirta/replies/send_reply.h"
#include "zirta/scan/scan.h"
#include "zirta/scan/store_list.h"
#include "zirta/tides/notify.h"

namespace zirta {

namespace {

using nlohmann::json;

// Settings are read from the preferences on each call, so a route sees what the settings route
// stored just before.
Settings storedSettings(const SceneContext& context) {
  return Settings::current(platform::Preferences(context.home));
}

// Each call runs a new scan over the home; the only reuse in this file is the encoded payload
// zirtaRoute may take from context.payloads.
Scan freshScan(const Settings& settings, const SceneContext& context) {
  return scan(settings, ScanContext(context.home));
}

// The answer of a change to a stored list.
json listChanged(platform::WriteResult stored) {
  // kUnwritable breaks out to the shared error after the switch, so any value no case returns from
  // also gets the unwritable message.
  switch (stored) {
    case platform::WriteResult::kWritten:
      return {{"ok", true}};
    case platform::WriteResult::kTooLarge:
      return {{"errore", scene_texts::kStoreTooLarge}};
    case platform::WriteResult::kUnwritable:
      break;
  }
  return {{"errore", scene_texts::kStoreUnwritable}};
}

}  // namespace

RouteAnswer zirtaRoute(const QueryMap& parameters, SceneContext& context) {
  // Only cache=1 asks for the stored payload; when payloads->answer has none, or without the
  // parameter, a fresh scan is made.
  if (parameter(parameters, "cache") == "1") {
    if (auto cached = context.payloads->answer(context.home)) {
      RouteAnswer answer;
      // The cached payload goes out as already-encoded text, not rebuilt JSON.
      answer.encoded = std::move(*cached);
      return answer;
    }
  }
  return {zirtaPayload(freshScan(storedSettings(context), context), context.home)};
}

RouteAnswer sourcesRoute(const QueryMap&, SceneContext& context) {
  return {storeListJSON(freshScan(storedSettings(context), context))};
}

RouteAnswer conversationRoute(const QueryMap& p, SceneContext& context) {
  return {conversationHere(parameter(p, "canale"), parameter(p, "handle"), parameter(p, "link"),
                           context.replyTools)
              .json()};
}

RouteAnswer copyRoute(const QueryMap& p, SceneContext& context) {
  // Without a display the clipboard is never touched and an error is returned.
  if (!platform::hasDisplay()) return {{{"errore", scene_texts::kNoClipboard}}};
  const std::string text = parameter(p, "testo");
  // The clipboard belongs to the main loop.
  onMain(
      context, [text] { platform::putOnClipboard(text); }, 0);
  // The answer says ok before the clipboard is written, since the work is queued on the main loop
  // with no delay and not awaited.
  return {{{"ok", true}}};
}

RouteAnswer readRoute(const QueryMap&, SceneContext& context) {
  const Settings settings = storedSettings(context);
  // Two scans: the first supplies the debts for the model reading within readingBudget, and the
  // payload is built from a second scan made after fillModelCache has run.
  fillModelCache(freshScan(settings, context).debts, context.readingBudget, settings, context.home);
  return {zirtaPayload(freshScan(settings, context), context.home)};
}

RouteAnswer mailRoute(const QueryMap&, SceneContext& context) {
  (void)openMailHidden(context.mailOpenTool, platform::Preferences(context.home));
  std::this_thread::sleep_for(std::chrono::duration<double>(context.mailWait));
  return {zirtaPayload(freshScan(storedSettings(context), context), context.home)};
}

RouteAnswer rewriteRoute(const QueryMap& parameters, SceneContext& context) {
  const Settings settings = storedSettings(context);
  auto text = agentReply(parameter(parameters, "originale"), parameter(parameters, "chi"),
                         parameter(parameters, "canale"), parameter(parameters, "bozza"),
                         parameter(parameters, "intento"), settings, context.home);
  // A drafted text goes under "testo"; without one, the error depends on whether agentAvailable
  // finds an agent at all.
  if (text) return {{{"testo", *text}}};
  return {
      {{"errore", agentAvailable(settings, context.home) ? kAgentSilentMessage : kNoAgentMessage}}};
}

RouteAnswer sendRoute(const QueryMap& parameters, SceneContext& context) {
  const ReplyAnswer sent =
      sendReply(parameter(parameters, "canale"), parameter(parameters, "handle"),
                parameter(parameters, "link"), parameter(parameters, "testo"), context.replyTools);
  json answer = sent.json();
  // A reply the user still has to finish ("nota") leaves the conversation waiting.
  const bool done = answer.value("ok", false) == true && !answer.contains("nota");
  // The conversation is dismissed only for a complete send that carried a "key"; the list's write
  // result is ignored and the answer stays the send's own.
  if (done && parameters.contains("key")) {
    (void)addToStoredList(platform::Preferences(context.home), kDismissedKey, parameters.at("key"));
  }
  return {std::move(answer)};
}

RouteAnswer actionRoute(const QueryMap& p, SceneContext& context) {
  return {action(parameter(p, "tipo"), parameter(p, "key"), parameter(p, "canale"),
                 parameter(p, "handle"), parameter(p, "link"), parameter(p, "bozza"), context)};
}

// Runs one of five actions by type; an unrecognized type answers with kUnknownAction.
json action(const std::string& type, const std::string& key, const std::string& channel,
            const std::string& handle, const std::string& link, const std::string& draft,
            SceneContext& context) {
  const platform::Preferences store(context.home);
  // Opening is queued on the main loop with no delay and answered at once, without waiting for the
  // desktop.
  if (type == "apri") {
    // The clipboard and the desktop belong to the main loop; the scene does not wait for them.
    onMain(
        context, [=] { openConversation(channel, handle, link, draft); }, 0);
    return {{"ok", true}};
  }
  // "lascia"/"riprendi" add and remove the key in the dismissed list, "tieni"/"molla" in the kept
  // list; listChanged turns each write result into the answer.
  if (type == "lascia") return listChanged(addToStoredList(store, kDismissedKey, key));
  if (type == "riprendi") return listChanged(removeFromStoredList(store, kDismissedKey, key));
  if (type == "tieni") return listChanged(addToStoredList(store, kKeptKey, key));
  if (type == "molla") return listChanged(removeFromStoredList(store, kKeptKey, key));
  return {{"error", scene_texts::kUnknownAction}};
}

}  // namespace zirta
