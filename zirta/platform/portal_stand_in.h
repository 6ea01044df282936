// A stand-in for the desktop portal's settings on a test's session bus: it owns
// org.freedesktop.portal.Desktop and answers Read and ReadOne of org.freedesktop.appearance
// "color-scheme" (0 no preference, 1 dark, 2 light), as xdg-desktop-portal does. It can change
// the value once, a moment after the first question, announcing it with SettingChanged as the
// portal does when the user switches. Serves on a thread of its own until destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zirta::platform {

class PortalStandIn {
 public:
  // Takes the portal's name on the bus at `address` with `scheme`; `later`, when given, becomes
  // the value `afterMs` milliseconds after the first question. Null when the bus cannot be
  // reached or the name is taken.
  static std::unique_ptr<PortalStandIn> own(const std::string& address, uint32_t scheme,
                                            std::optional<uint32_t> later = std::nullopt,
                                            int afterMs = 1500);
  ~PortalStandIn();
  PortalStandIn(const PortalStandIn&) = delete;
  PortalStandIn& operator=(const PortalStandIn&) = delete;

  struct State;

 private:
  explicit PortalStandIn(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace zirta::platform
