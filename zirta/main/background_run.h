// The background agent's run (`--orlea`), up to its tide decision: a newer local build first,
// then, when a source changed, the slow part is due or a tide is, a scan that refreshes the
// scene's cache file and announces new waves; every 840 seconds the slow part computes and stores
// the stars and lets the model read. Each step is its own floor's: this run only orders them.
// Runs on the one thread of a command-line process.
#pragma once

#include <optional>
#include <string>

#include "zirta/core/settings.h"

namespace zirta {

// Runs the background cycle and decides the tide: the name of the tide this run delivers, or
// nothing when no tide is due (the process then ends with status 0). When the preference store
// cannot be written, prints "Avviso: " and the unwritable store, alerts nothing and gives nothing.
std::optional<std::string> runBackground(const Settings& settings);

}  // namespace zirta
