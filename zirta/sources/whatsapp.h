// The WhatsApp one-to-one chats source: one debt for every personal chat with unread messages
// whose first incoming unread message is at most 14 days old. The message reader is shared with
// the groups source. Functions are thread-compatible: each call uses only its own context.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/core/contacts.h"
#include "zirta/core/debt.h"
#include "zirta/sources/database.h"
#include "zirta/sources/statements.h"

namespace zirta {

// One WhatsApp message.
struct WAMessage {
  bool fromMe = false;
  std::string text;    // the text, or a placeholder for an attachment without one
  double date = 0;     // seconds since 1970
  std::string sender;  // the sending member's name, cleaned; empty when the database has none
};

// Marks WhatsApp's identifiers of personal accounts, as opposed to groups, broadcast lists and
// status chats.
inline constexpr std::string_view kPersonalJidSuffix = "@s.whatsapp.net";

// The placeholder shown for a message of `kind` (ZMESSAGETYPE) that has no text.
std::string_view waKinds(int64_t kind);

// The last `limit` messages of chat `session`, oldest first, group system events left out.
// A query that does not fit the database adds "SQL: {error}" to `context` and gives nothing.
std::vector<WAMessage> waMessages(const Database& db, int64_t session, int limit,
                                  ScanContext& context,
                                  const SourceStatements& statements = scanStatements());

// Debts of the one-to-one chats of context.home's WhatsApp database, in the database's order.
// Sets context.read["WhatsApp"] when the database opens; problems go to `context`.
std::vector<Debt> whatsappDebts(ScanContext& context,
                                const SourceStatements& statements = scanStatements());

// The same on the open database `db`, naming people with `names`; adds its chats to
// context.read["WhatsApp"].
std::vector<Debt> whatsappDebtsIn(const Database& db, const ContactNames& names,
                                  ScanContext& context, const SourceStatements& statements);

}  // namespace zirta
