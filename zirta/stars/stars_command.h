// The command line's star report: computes the stars the user sees and prints each with its
// light, summary and rows. Runs on the calling thread (the cycle itself uses threads).
#pragma once

#include <ostream>
#include <vector>

#include "zirta/stars/beacon.h"
#include "zirta/stars/stars_cycle.h"
#include "zirta/stars/status_pages.h"

namespace zirta {

// The report for the home of `context` with the user's stored settings. Always exit status 0.
int starsCommand(std::ostream& out, const StarContext& context = {});

// One line "{name}: {light} — {summary}" per beacon, and under it one line per row: three
// spaces and its "titolo", "stato" and "quando" joined by " · ". Control characters, which
// feeds and tools may put in any text, print as spaces.
void printStars(std::ostream& out, const std::vector<Beacon>& beacons);

// What following or leaving a star did: the Italian line to show, and whether it was done.
struct FollowDone {
  bool done = false;
  std::string line;
};
// Follows the star named `star` (its id or its name, in any case) among those the sky shows; or,
// with `on` false, stops following it.
FollowDone followStar(const std::string& star, bool on, const StarContext& context = {});

// Follows the star named `star` (its id or its name, in any case) among those the sky shows for
// the stored settings, so that it alerts on every change of light until it works again. Prints
// what it did; on `err`, why it could not (no such star in the sky), with status 2.
int followCommand(std::ostream& out, std::ostream& err, const std::string& star,
                  const StarContext& context = {});

// Adds the status page at `address` to the sky (addUserPage, through `fetch` when one is given):
// the line saying what was added on `out`, status 0; why nothing was on `err`, status 2.
int addPageCommand(std::ostream& out, std::ostream& err, const std::string& address,
                   const StarContext& context = {}, const FeedFetch& fetch = {});
// Takes the added page `id` out of the sky with its history; status 2 when there is none.
int removePageCommand(std::ostream& out, std::ostream& err, const std::string& id,
                      const StarContext& context = {});

// The followed stars, one line each with the light seen at the last cycle, or a line saying
// that none is followed.
void printFollowed(std::ostream& out, const StarContext& context = {});

// The fortnight of each star the sky shows for the stored settings, from the star history: a
// legend line, then "{name}: {strip} · {incidents}" per star (fortnightStrip). Reads no feed.
void printFortnight(std::ostream& out, const StarContext& context = {}, double now = nowSeconds());

}  // namespace zirta
