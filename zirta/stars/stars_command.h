// The command line's star report: computes the stars the user sees and prints each with its
// light, summary and rows. Runs on the calling thread (the cycle itself uses threads).
#pragma once

#include <ostream>
#include <vector>

#include "zirta/stars/beacon.h"
#include "zirta/stars/stars_cycle.h"

namespace zirta {

// The report for the home of `context` with the user's stored settings. Always exit status 0.
int starsCommand(std::ostream& out, const StarContext& context = {});

// One line "{name}: {light} — {summary}" per beacon, and under it one line per row: three
// spaces and its "titolo", "stato" and "quando" joined by " · ". Control characters, which
// feeds and tools may put in any text, print as spaces.
void printStars(std::ostream& out, const std::vector<Beacon>& beacons);

}  // namespace zirta
