// The Messages source: one debt per one-to-one conversation of chat.db with unread incoming
// messages from the last 14 days.
#pragma once

#include <vector>

#include "zirta/core/debt.h"
#include "zirta/sources/statements.h"

namespace zirta {

// Reads `context.home`'s chat.db; sets context.read["Messaggi"] when the database opens and
// reports problems in `context`.
std::vector<Debt> messagesDebts(ScanContext& context,
                                const SourceStatements& statements = scanStatements());

}  // namespace zirta
