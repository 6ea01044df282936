// The accessibility service through which this process reads and drives other applications'
// interfaces (finding a text field, focusing it, pressing a key in it). The interface is the
// small set of operations the replies need; the system's implementation stands behind it. Linux
// has no such service: there the process is never trusted, no application is in front and every
// read fails, at once. Implementations are thread-safe.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zirta::platform {

// An element of another application's interface: a shared handle whose meaning belongs to the
// implementation that gave it. Empty when there is none.
class AXElement {
 public:
  AXElement() = default;
  explicit AXElement(std::shared_ptr<const void> ref) : ref_(std::move(ref)) {}
  explicit operator bool() const { return ref_ != nullptr; }
  const void* get() const { return ref_.get(); }

 private:
  std::shared_ptr<const void> ref_;
};

// An attribute's value as far as the replies care: a text, an element, a list of elements, or
// nothing (missing, unreadable, or of another kind).
using AXAttributeValue =
    std::variant<std::monostate, std::string, AXElement, std::vector<AXElement>>;

struct FrontApplication {
  std::string bundleIdentifier;
  int pid = 0;
};

class Accessibility {
 public:
  virtual ~Accessibility() = default;

  // Whether this process may use the service. With `prompt`, the system may ask the user to
  // allow it; the answer is still the state at the moment of the call.
  virtual bool trusted(bool prompt) = 0;
  // The application in front of the user; nothing when unknown.
  virtual std::optional<FrontApplication> frontmostApplication() = 0;
  // The top element of the running application `pid`; empty when it cannot be had.
  virtual AXElement applicationElement(int pid) = 0;
  // Reads the attribute `name` ("AXRole", "AXValue", "AXChildren", ...) of `element`.
  virtual AXAttributeValue attribute(const AXElement& element, const std::string& name) = 0;
  // Sets a true-or-false attribute ("AXFocused"); false when the system refused.
  virtual bool setFlag(const AXElement& element, const std::string& name, bool value) = 0;
  // Posts a key press, key down then key up, with the virtual key code `key` to the process
  // `pid`; false when no event could be posted.
  virtual bool postKeyPress(int pid, int key) = 0;
};

// The system's accessibility service, shared by the whole process.
Accessibility& systemAccessibility();

}  // namespace zirta::platform
