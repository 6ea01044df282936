// One scan of every enabled source into the list of conversations waiting for an answer, and
// the two text forms used wherever a debt is shown. Scans may run at once on several threads:
// each has its own context.
#pragma once

#include <string>
#include <string_view>

#include "zirta/core/debt.h"
#include "zirta/core/settings.h"

namespace zirta {

// Reads the sources of `context.home` enabled in `settings`, enriches, filters and sorts the
// debts. Never fails: problems land in Scan::problems.
Scan scan(const Settings& settings, ScanContext context);
// The same on the user's own home, now.
Scan scan(const Settings& settings);

// Waiting time as Italian text: "{n} h", "da ieri", "da {n} giorni".
std::string age(double hours);

// One-line excerpt of at most `limit` user-perceived characters, ending in "…" when cut.
std::string shortText(std::string_view text, size_t limit = 70);

}  // namespace zirta
