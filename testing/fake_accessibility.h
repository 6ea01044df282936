// An accessibility service for tests, standing in for the one macOS offers and Linux lacks: one
// application in front with a tree of interface elements that a test builds and changes. Use it
// on one thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zirta/platform/accessibility.h"

namespace zirta::testing {

struct FakeElement {
  std::string role;
  std::optional<std::string> value;  // "AXValue"; nothing when the element has none
  std::vector<std::shared_ptr<FakeElement>> children;
  // Attributes naming another element: "AXFocusedUIElement", "AXFocusedWindow".
  std::map<std::string, std::shared_ptr<FakeElement>> links;
  bool focused = false;
};

inline std::shared_ptr<FakeElement> fakeElement(
    std::string role, std::optional<std::string> value = std::nullopt,
    std::vector<std::shared_ptr<FakeElement>> children = {}) {
  auto element = std::make_shared<FakeElement>();
  element->role = std::move(role);
  element->value = std::move(value);
  element->children = std::move(children);
  return element;
}

class FakeAccessibility final : public platform::Accessibility {
 public:
  bool allowed = true;
  std::string frontBundle = "net.whatsapp.WhatsApp";
  int frontPid = 4242;
  int otherInFrontFor = 0;  // how many first looks see another application in front
  std::shared_ptr<FakeElement> app = fakeElement("AXApplication");
  // What a Return key press does; by default the field it went to empties, as when WhatsApp
  // sends the text.
  std::function<void()> onReturn;
  std::vector<int> keysPosted;
  int promptsShown = 0;

  bool trusted(bool prompt) override {
    if (prompt && !allowed) ++promptsShown;
    return allowed;
  }
  std::optional<platform::FrontApplication> frontmostApplication() override {
    if (otherInFrontFor > 0) {
      --otherInFrontFor;
      return platform::FrontApplication{"com.example.other", 1};
    }
    return platform::FrontApplication{frontBundle, frontPid};
  }
  platform::AXElement applicationElement(int pid) override {
    return pid == frontPid ? handle(app) : platform::AXElement();
  }
  platform::AXAttributeValue attribute(const platform::AXElement& element,
                                       const std::string& name) override {
    FakeElement* e = node(element);
    if (e == nullptr) return {};
    if (name == "AXRole") return e->role;
    if (name == "AXValue" && e->value) return *e->value;
    if (name == "AXChildren") {
      std::vector<platform::AXElement> children;
      for (const auto& child : e->children) children.push_back(handle(child));
      return children;
    }
    if (auto link = e->links.find(name); link != e->links.end()) return handle(link->second);
    return {};
  }
  bool setFlag(const platform::AXElement& element, const std::string& name, bool value) override {
    FakeElement* e = node(element);
    if (e == nullptr || name != "AXFocused") return false;
    e->focused = value;
    lastFocused = e;
    return true;
  }
  bool postKeyPress(int pid, int key) override {
    if (pid != frontPid) return false;
    keysPosted.push_back(key);
    if (key == 36) {
      if (onReturn) {
        onReturn();
      } else if (lastFocused != nullptr) {
        lastFocused->value = "";
      }
    }
    return true;
  }

  static platform::AXElement handle(const std::shared_ptr<FakeElement>& element) {
    return platform::AXElement(std::shared_ptr<const void>(element));
  }
  static FakeElement* node(const platform::AXElement& element) {
    return const_cast<FakeElement*>(static_cast<const FakeElement*>(element.get()));
  }

 private:
  FakeElement* lastFocused = nullptr;
};

}  // namespace zirta::testing
