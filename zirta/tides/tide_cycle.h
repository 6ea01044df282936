// The background agent's run (`--orlea`) and the notification step that ends it when a tide is
// due, or when the user asks for the summary now (`--notifica`).
#pragma once

#include <optional>
#include <string>

#include "zirta/core/debt.h"
#include "zirta/core/settings.h"

namespace zirta {

// Runs the background cycle and decides the tide: the name of the tide this run delivers, or
// nothing when no tide is due (the process then ends with status 0).
std::optional<std::string> runBackgroundCycle(const Settings& settings);

// Delivers the summary of `scan` (the tide's, or the one asked for now when `tide` is empty),
// marks the tide sent and tidies up after it.
void notificationStep(const Scan& scan, const Settings& settings, const std::string& tide);

}  // namespace zirta
