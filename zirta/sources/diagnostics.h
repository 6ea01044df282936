// The two source reports of the command line: the schema report (tables, columns and counts
// that show whether the readers' queries still fit each database) and the source report (how
// fresh each source is). Both write plain lines to `out`, never stop on an error, and leave their
// problems in `context`. Thread-compatible.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "zirta/core/debt.h"

namespace zirta {

// Tables and counts of the WhatsApp, Mail and call history databases, then "! {problem}" for
// every problem in `context`, those met on the way included. A database that does not open is
// left out.
void printSchema(std::ostream& out, ScanContext& context);

// The newest item and recent counts of WhatsApp, Messages, Mail and the calls, as of
// context.now, and whether Mail is running.
void printSources(std::ostream& out, ScanContext& context, bool mailRunning);

// The age of `date` at `now`, both seconds since 1970: "{m} min fa" up to 59 minutes, "{h} h fa"
// up to 1439 minutes, then "{d} giorni fa". "mai" without a date.
std::string sourceAge(std::optional<double> date, double now);

}  // namespace zirta
