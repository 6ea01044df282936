// A short text that changes whenever any source database changes on disk, so the background
// agent and the scene can tell cheaply whether a new scan could give a different answer.
#pragma once

#include <string>

#include "zirta/core/debt.h"

namespace zirta {

// The modification times (whole seconds, 0 when unreadable) of every store's watched files,
// joined by ",": for the Mac stores chat.db, WhatsApp, the call history and, when there is one,
// the Mail index, each followed by its "-wal" file. May add the missing-Mail-folder problem to
// `context`.
std::string sourcesSignature(ScanContext& context);

}  // namespace zirta
