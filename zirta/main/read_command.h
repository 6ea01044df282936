// The command line's reading report: scan, let the chosen engine read the waiting messages for
// up to two minutes, scan again and print one line per debt with what the model made of it.
// Runs on the calling thread; meant for one run of the command line at a time.
#pragma once

#include <filesystem>
#include <ostream>

#include "zirta/core/debt.h"

namespace zirta {

// Seconds the reading report gives the engine.
inline constexpr double kReadCommandBudget = 120;

// The report on the user's own home with their stored settings. While it reads, and when
// standard error is a terminal, the progress is shown there; `out` gets only the report lines.
// Always gives exit status 0.
int readCommand(std::ostream& out);

// The same on `home`, showing progress on `progress` when given.
int readCommand(std::ostream& out, const std::filesystem::path& home, std::ostream* progress);

// One line per debt, in order: "{channel} · {who}", " [onda: {urgent}]" when urgent, then
// " → {asksWhat} | bozza: {draft}".
void printReadings(std::ostream& out, const Scan& scan);

}  // namespace zirta
