// One scan of every enabled source into the list of conversations waiting for an answer. Scans
// may run at once on several threads: each has its own context.
#pragma once

#include "zirta/core/debt.h"
#include "zirta/core/settings.h"
#include "zirta/sources/statements.h"

namespace zirta {

// Reads the sources of `context.home` enabled in `settings` with `statements`, enriches, filters
// and sorts the debts. Never fails: problems land in Scan::problems.
Scan scan(const Settings& settings, ScanContext context,
          const SourceStatements& statements = scanStatements());
// The same on the user's own home, now.
Scan scan(const Settings& settings);

}  // namespace zirta
