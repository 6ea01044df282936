// The entry's dispatch: with no recognised option the window application starts (unless an
// argument is an unknown option: then the usage goes to standard error, status 2); otherwise one
// report or the background cycle runs, prints to standard output and ends with status 0.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "zirta/core/debt.h"

namespace zirta {

// Runs the program for the process arguments and gives the exit status.
int runCommandLine(int argc, char** argv);

// The value after the first "--ore" when it parses as a finite decimal number.
std::optional<double> hoursOption(const std::vector<std::string>& args);

// The text report of a scan; `tide` is the name of the tide being delivered, empty otherwise.
void printTextReport(std::ostream& out, const Scan& scan, const std::string& tide, double now);

// The JSON report: an object with "chiuse", "debiti", "domande", "elenco" and "problemi".
std::string jsonReport(const Scan& scan);

}  // namespace zirta
