// The WhatsApp groups source: a group is a debt only when its unread part names the user, or
// when it answers the user's own last message with a question. Thread-compatible; myNameKey is
// computed once and thread-safe.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/core/debt.h"
#include "zirta/sources/database.h"
#include "zirta/sources/statements.h"

namespace zirta {

// The first word of `fullName` (split at spaces), lower-cased, cut to its first four characters:
// "Mario Rossi" gives "mari". Empty for an empty name.
std::string nameKey(std::string_view fullName);

// nameKey of the user's full name, computed on first use.
const std::string& myNameKey();

// Debts of the groups of context.home's WhatsApp database, in the database's order, looking for
// myNameKey(). Sets context.read["Gruppi"] when the database opens; problems go to `context`.
std::vector<Debt> whatsappGroupDebts(ScanContext& context,
                                     const SourceStatements& statements = scanStatements());

// The same, looking for `key` (an empty key finds no mention).
std::vector<Debt> whatsappGroupDebts(ScanContext& context, std::string_view key,
                                     const SourceStatements& statements = scanStatements());

// The same on the open database `db`; adds its groups to context.read["Gruppi"].
std::vector<Debt> whatsappGroupDebtsIn(const Database& db, ScanContext& context,
                                       std::string_view key, const SourceStatements& statements);

}  // namespace zirta
