// Sending the user's reply to a waiting conversation through the application it came from: Mail
// and Messages by AppleScript, WhatsApp through its chat address and the accessibility service,
// WhatsApp groups through the clipboard. Blocking (up to the AppleScript time-out, or about ten
// seconds for WhatsApp); one call sends one reply. Thread-safe.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "zirta/platform/accessibility.h"
#include "zirta/platform/home.h"
#include "zirta/replies/apple_script.h"

namespace zirta {

// The answer the scene shows: handed over ("ok", with where it went and maybe a note for the
// user), or an error text.
struct ReplyAnswer {
  std::optional<std::string> error;
  std::string where;  // "Mail", "Messaggi" or "WhatsApp"
  std::string note;   // what the user still has to do; empty when nothing

  bool ok() const { return !error.has_value(); }
  // {"ok": true, "dove": ..., "nota": ...} (no "nota" when empty), or {"errore": ...}.
  nlohmann::json json() const;
};

// What sendReply uses of the outside world; the defaults are the real ones.
struct ReplyTools {
  std::string osascript = kOsascriptPath;
  std::filesystem::path home = platform::home();  // where Mail's index is looked up
  double appleScriptTimeout = 170;
  double fieldTimeout = 8;  // for WhatsApp's message field to show the text
  double sendWait = 1.2;    // after Return, before checking that the text left the field
  platform::Accessibility* accessibility = &platform::systemAccessibility();
};

// Sends `text`, trimmed, as the reply to the conversation with that channel, handle and link (the
// Debt's fields). Failures come back as the answer's error: an empty text, a Mail link without a
// message identifier, a WhatsApp handle without digits, a channel that cannot be answered, or
// the AppleScript error after "Mail: " or "Messaggi: ". For WhatsApp the answer carries a note
// whenever the text could not be seen leaving the message field.
ReplyAnswer sendReply(const std::string& channel, const std::string& handle,
                      const std::string& link, const std::string& text,
                      const ReplyTools& tools = {});

}  // namespace zirta
