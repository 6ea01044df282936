// The call history source: one debt per caller with missed calls in the last 24 hours that came
// after the last call answered or made with that person. Thread-compatible: each call uses only
// its own context.
#pragma once

#include <string>
#include <vector>

#include "zirta/core/debt.h"
#include "zirta/sources/statements.h"

namespace zirta {

// The local time of day of `date` (seconds since 1970) as "HH:mm", 24-hour clock.
std::string hhmm(double date);

// Debts of the missed calls in context.home's call history, one per caller, ordered by caller
// key. Sets context.read["Chiamate"] when the database opens; problems go to `context`.
std::vector<Debt> callDebts(ScanContext& context,
                            const SourceStatements& statements = scanStatements());

}  // namespace zirta
