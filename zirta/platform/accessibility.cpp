#include "zirta/platform/accessibility.h"

namespace zirta::platform {

namespace {

// Linux offers no service that lets one process read another's widgets by role and value and
// post key events to it, so every operation answers "not possible" at once.
class AbsentAccessibility final : public Accessibility {
 public:
  bool trusted(bool) override { return false; }
  std::optional<FrontApplication> frontmostApplication() override { return std::nullopt; }
  AXElement applicationElement(int) override { return {}; }
  AXAttributeValue attribute(const AXElement&, const std::string&) override { return {}; }
  bool setFlag(const AXElement&, const std::string&, bool) override { return false; }
  bool postKeyPress(int, int) override { return false; }
};

}  // namespace

Accessibility& systemAccessibility() {
  static AbsentAccessibility service;
  return service;
}

}  // namespace zirta::platform
