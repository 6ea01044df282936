// The Messages source: one debt per one-to-one conversation of chat.db with unread incoming
// messages from the last 14 days.
#pragma once

#include <filesystem>
#include <vector>

#include "zirta/core/contacts.h"
#include "zirta/core/debt.h"
#include "zirta/sources/database.h"
#include "zirta/sources/statements.h"

namespace zirta {

// Reads `context.home`'s chat.db; sets context.read["Messaggi"] when the database opens and
// reports problems in `context`.
std::vector<Debt> messagesDebts(ScanContext& context,
                                const SourceStatements& statements = scanStatements());

// The same on the open database `db` (chat.db's tables, as an iPhone's sms.db has them), naming
// people with `names`; adds its conversations to context.read["Messaggi"].
std::vector<Debt> messagesDebtsIn(const Database& db, const ContactNames& names,
                                  ScanContext& context, const SourceStatements& statements);

}  // namespace zirta
