/*
 * Finds WhatsApp's message field once WhatsApp has opened a chat with the reply filled in, then
 * focuses that field so Return can send. waitForWhatsAppField turns the reply into a loosened
 * needle and polls until a deadline. On each try it checks that WhatsApp is the front application,
 * then lets findField look for an element holding the needle. findField tries the focused element
 * first and then walks the focused window breadth-first, with a cap on how many elements it
 * visits. elementOf and textOf unwrap attribute values, and any value of another kind counts as
 * absent.
 */
#include "zirta/replies/whatsapp_field.h"

#include <chrono>
#include <deque>
#include <thread>

#include "zirta/core/unicode.h"
#include "zirta/replies/loose.h"

namespace zirta {

namespace {

using Clock = std::chrono::steady_clock;

// The pause between tries, shortened at the end so the wait never runs past the deadline.
constexpr auto kRetry = std::chrono::milliseconds(300);
constexpr size_t kNeedleLength = 20;
// Caps each walk of the window. The window itself counts as the first element visited.
constexpr size_t kMostElements = 3000;

platform::AXElement elementOf(const platform::AXAttributeValue& value) {
  if (const auto* element = std::get_if<platform::AXElement>(&value)) return *element;
  // A null element when the attribute is missing or not an element, which callers test as false.
  return {};
}

std::optional<std::string> textOf(const platform::AXAttributeValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return std::nullopt;
}

platform::AXElement findField(platform::Accessibility& ax, int pid, const std::string& needle) {
  platform::AXElement app = ax.applicationElement(pid);
  if (!app) return {};
  // The needle is already loosened. Only the element's value is loosened here before searching it.
  auto holdsNeedle = [&](const platform::AXElement& element) {
    std::optional<std::string> value = axValue(element, ax);
    return value && loose(*value).find(needle) != std::string::npos;
  };

  // The chat usually opens with the cursor already in the field: no need to walk the window.
  platform::AXElement focused = elementOf(ax.attribute(app, "AXFocusedUIElement"));
  if (focused && holdsNeedle(focused)) return focused;

  platform::AXElement window = elementOf(ax.attribute(app, "AXFocusedWindow"));
  // Without a focused window there is nothing to walk, and this try fails.
  if (!window) return {};
  std::deque<platform::AXElement> queue{window};
  // visited counts elements taken from the queue. With 2998 elements ahead of the field it is the
  // 3000th visited and still found, while with 2999 it is not.
  for (size_t visited = 0; !queue.empty() && visited < kMostElements; ++visited) {
    platform::AXElement element = std::move(queue.front());
    queue.pop_front();
    std::optional<std::string> role = textOf(ax.attribute(element, "AXRole"));
    // Only editable text roles count. A label showing the same text is skipped, and so is a text
    // area holding another text.
    if (role && (*role == "AXTextArea" || *role == "AXTextField") && holdsNeedle(element)) {
      return element;
    }
    platform::AXAttributeValue children = ax.attribute(element, "AXChildren");
    // Children are queued only when the attribute is a list of elements. Anything else ends that
    // branch.
    if (auto* list = std::get_if<std::vector<platform::AXElement>>(&children)) {
      for (auto& child : *list) queue.push_back(std::move(child));
    }
  }
  return {};
}

}  // namespace

std::optional<WhatsAppField> waitForWhatsAppField(const std::string& text, double timeout,
                                                  platform::Accessibility& accessibility) {
  // Without the permission every read fails: waiting could never find anything.
  if (!accessibility.trusted(false)) return std::nullopt;
  // Computed once, with the same loose and 20-grapheme cut the sent check uses.
  const std::string needle = firstGraphemes(loose(text), kNeedleLength);
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(timeout));
  while (Clock::now() < deadline) {
    std::optional<platform::FrontApplication> front = accessibility.frontmostApplication();
    // Another application in front means WhatsApp has not come up yet, so the loop waits and tries
    // again.
    if (front && front->bundleIdentifier == kWhatsAppBundleIdentifier) {
      if (platform::AXElement field = findField(accessibility, front->pid, needle)) {
        // Focus goes to the field so that the Return pressed next lands in it.
        accessibility.setFlag(field, "AXFocused", true);
        return WhatsAppField{front->pid, field};
      }
    }
    // With a 0.7-second timeout, tries run at 0, 0.3 and 0.6 seconds, and the last sleep lasts
    // only the remaining 0.1 seconds.
    std::this_thread::sleep_for(std::min<Clock::duration>(kRetry, deadline - Clock::now()));
  }
  return std::nullopt;
}

std::optional<std::string> axValue(const platform::AXElement& element,
                                   platform::Accessibility& accessibility) {
  return textOf(accessibility.attribute(element, "AXValue"));
}

}  // namespace zirta
