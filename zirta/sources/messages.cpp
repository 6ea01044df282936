/*
 * Turns the Messages database into one debt per conversation, grouping query rows by the other
 * party's identifier. messagesDebts opens the database and delegates to messagesDebtsIn, which
 * takes an already open database and contact names. Each row is read as 0 identifier, 1 text, 2
 * attributed body and 3 date in nanoseconds counted from kReferenceDateOffset. A conversation's
 * debt carries its first row's date and its last five texts.
 */
#include "zirta/sources/messages.h"

#include <cmath>
#include <map>
#include <string>

#include "zirta/core/contacts.h"
#include "zirta/core/text_forms.h"
#include "zirta/core/text_rules.h"
#include "zirta/sources/attributed_body.h"
#include "zirta/sources/database.h"
#include "zirta/sources/paths.h"

namespace zirta {

namespace {

constexpr double kLookBack = kDebtWindowSeconds;
constexpr size_t kTextsShown = 5;

struct Conversation {
  std::vector<std::string> texts;
  double firstDate = 0;
};

// Keeps the last `count` texts: with 7 texts and count 5, start is 2 and texts 2 to 6 are joined
// with " · ". With fewer than `count`, all of them are kept.
std::string joinLast(const std::vector<std::string>& texts, size_t count) {
  const size_t start = texts.size() > count ? texts.size() - count : 0;
  return join(std::span(texts).subspan(start), " · ");
}

}  // namespace

std::vector<Debt> messagesDebts(ScanContext& context, const SourceStatements& statements) {
  auto db = Database::open(messagesPath(context.home), context.problems);
  if (!db) return {};
  return messagesDebtsIn(*db, contactNames(context.home), context, statements);
}

std::vector<Debt> messagesDebtsIn(const Database& db, const ContactNames& names,
                                  ScanContext& context, const SourceStatements& statements) {
  const auto since = static_cast<int64_t>((context.now - kReferenceDateOffset - kLookBack) * 1e9);
  const std::string sql = withValues(statements.messages, {{"since", std::to_string(since)}});

  // Conversations in the order they first appear; the scan sorts later anyway.
  std::map<std::string, Conversation> conversations;
  // The map sorts by identifier, so this list keeps first-appearance order. Pointers to map keys
  // stay valid because std::map nodes never move when others are inserted.
  std::vector<const std::string*> order;
  Statement stmt = db.prepare(sql, context.problems);
  while (stmt.step()) {
    sqlite3_stmt* row = stmt.get();
    auto identifier = str(row, 0);
    if (!identifier || looksAutomated(*identifier)) continue;
    std::string text;
    // The plain text column is preferred, then the decoded attributed body; a row with neither
    // still counts with empty text.
    if (auto t = str(row, 1)) {
      text = std::move(*t);
    } else if (auto body = blob(row, 2)) {
      text = decodeAttributed(*body).value_or("");
    }
    double date = static_cast<double>(sqlite3_column_int64(row, 3)) / 1e9 + kReferenceDateOffset;
    auto [it, inserted] = conversations.try_emplace(*identifier);
    if (inserted) {
      it->second.firstDate = date;
      order.push_back(&it->first);
    }
    it->second.texts.push_back(std::move(text));
  }
  // Added to any count already present, and counts conversations rather than messages.
  context.read[kChannelMessages] += static_cast<int64_t>(conversations.size());

  std::vector<Debt> debts;
  for (const std::string* identifier : order) {
    const Conversation& c = conversations.at(*identifier);
    std::string text = joinLast(c.texts, kTextsShown);
    Debt d{.channel = kChannelMessages,
           .who = displayName(*identifier, names),
           .text = text,
           .date = c.firstDate,
           .asks = asksSomething(text)};
    // Every row of the conversation counts, including rows with empty text.
    d.unread = static_cast<int64_t>(c.texts.size());
    d.handle = *identifier;
    debts.push_back(std::move(d));
  }
  return debts;
}

}  // namespace zirta
