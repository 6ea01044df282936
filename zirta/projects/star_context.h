// What the stars of the user's own home are computed from, gathered where everything they draw on
// is known: the user's connected accounts and the services the user's visible projects use.
// Thread-safe.
#pragma once

#include "zirta/stars/stars_cycle.h"

namespace zirta {

// The user's star context: the defaults of StarContext with the connected accounts and their
// checks, and the services of the constellations the user has not hidden (from the
// constellations cache, scanned anew when it is stale).
StarContext userStarContext();

}  // namespace zirta
