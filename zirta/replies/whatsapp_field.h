// Finding WhatsApp's message field once WhatsApp has opened a chat with a text filled in: the
// field is recognised by its role and by the text it holds, through the accessibility service.
// Blocking; call it off the interface's thread, which is busy opening the chat meanwhile.
// Thread-safe as far as the accessibility service is.
#pragma once

#include <optional>
#include <string>

#include "zirta/platform/accessibility.h"

namespace zirta {

inline constexpr const char* kWhatsAppBundleIdentifier = "net.whatsapp.WhatsApp";

struct WhatsAppField {
  int pid = 0;                  // WhatsApp's process
  platform::AXElement element;  // the message field, focused
};

// Waits up to `timeout` seconds, trying every 0.3 seconds, for WhatsApp in front with a text
// area or text field whose text holds the first 20 characters of loose(`text`) (compared after
// loose). The focused element is tried first, then the focused window's elements breadth-first,
// at most 3000 per try. The field found is focused. Nothing when the time runs out, and at once
// when this process may not use the accessibility service.
std::optional<WhatsAppField> waitForWhatsAppField(
    const std::string& text, double timeout,
    platform::Accessibility& accessibility = platform::systemAccessibility());

// The element's "AXValue" when it can be read and is a text; nothing otherwise.
std::optional<std::string> axValue(
    const platform::AXElement& element,
    platform::Accessibility& accessibility = platform::systemAccessibility());

}  // namespace zirta
