#include "zirta/tides/tide_cycle.h"

namespace zirta {

std::optional<std::string> runBackgroundCycle(const Settings&) { return std::nullopt; }

void notificationStep(const Scan&, const Settings&, const std::string&) {}

}  // namespace zirta
