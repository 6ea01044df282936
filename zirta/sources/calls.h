// The call history source: one debt per caller with missed calls in the last 24 hours that came
// after the last call answered or made with that person. Thread-compatible: each call uses only
// its own context.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "zirta/core/contacts.h"
#include "zirta/core/debt.h"
#include "zirta/sources/database.h"
#include "zirta/sources/statements.h"

namespace zirta {

// The local time of day of `date` (seconds since 1970) as "HH:mm", 24-hour clock.
std::string hhmm(double date);

// One call of a call history.
struct CallRecord {
  std::string address;  // the other party: a number or an address; never empty
  std::string name;     // the name stored with the call; may be empty
  double date = 0;      // seconds since 1970
  bool spoke = false;   // the user answered or made the call
};

// The missed-call debts of `calls` (in time order), one per caller whose missed calls came after
// the last call the user answered or made with them, ordered by caller key. Adds the number of
// callers with missed calls to context.read["Chiamate"].
// Callers are named by the name stored with their first missed call, else through `names`.
std::vector<Debt> missedCallDebts(const std::vector<CallRecord>& calls, const ContactNames& names,
                                  ScanContext& context);

// Debts of the missed calls in context.home's call history, one per caller, ordered by caller
// key. Sets context.read["Chiamate"] when the database opens; problems go to `context`.
std::vector<Debt> callDebts(ScanContext& context,
                            const SourceStatements& statements = scanStatements());

// The same on the open call history `db`, naming callers with `names`.
std::vector<Debt> callDebtsIn(const Database& db, const ContactNames& names, ScanContext& context,
                              const SourceStatements& statements);

}  // namespace zirta
