// Chatty, the messaging application of Linux phones: its SMS and MMS threads with unread
// messages (~/.purple/chatty/db/chatty-history.db) give debts as Messages' conversations (direct
// threads) and as WhatsApp's groups (group threads). Thread-compatible: each call uses only its
// own context.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "zirta/core/debt.h"
#include "zirta/sources/statements.h"

namespace zirta {

// Where Chatty keeps its history under `home`.
std::filesystem::path chattyPath(const std::filesystem::path& home);

// One debt per direct thread whose incoming unread messages after the user's own last message
// include some of the last 14 days: the last five texts, dated by the first. Nothing, and no
// problem, when the history does not exist. Adds to context.read["Messaggi"].
std::vector<Debt> chattyDebts(ScanContext& context,
                              const SourceStatements& statements = scanStatements());

// One debt per group thread whose unread part names the user (`key`, as nameKey gives it; an
// empty key finds no mention) or answers the user's own last message with a question. Adds to
// context.read["Gruppi"].
std::vector<Debt> chattyGroupDebts(ScanContext& context, std::string_view key,
                                   const SourceStatements& statements = scanStatements());
// The same with the user's own name key.
std::vector<Debt> chattyGroupDebts(ScanContext& context,
                                   const SourceStatements& statements = scanStatements());

}  // namespace zirta
