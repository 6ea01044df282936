/*
 * Turns the one-to-one chats of a WhatsApp database into debts. whatsappDebtsIn lists the chats,
 * fetches each chat's newest messages through waMessages and keeps only the incoming ones. A chat
 * whose oldest fetched incoming message is recent enough becomes a debt. The debt is named from
 * contacts, then the chat's title, then the phone handle.
 */
#include "zirta/sources/whatsapp.h"

#include <algorithm>

#include "zirta/core/contacts.h"
#include "zirta/core/text_rules.h"
#include "zirta/sources/paths.h"
#include "zirta/sources/texts.h"

namespace zirta {

namespace texts = source_texts;

namespace {

constexpr double kLookBack = kDebtWindowSeconds;
constexpr int64_t kMaxMessages = 20;
constexpr size_t kShownTexts = 5;

// One row of the chats query, in column order: session key, partner name, identifier, unread
// count.
struct Chat {
  int64_t key = 0;
  std::string partner;
  std::string jid;
  int64_t unread = 0;
};

}  // namespace

std::string_view waKinds(int64_t kind) {
  switch (kind) {
    case 1:
      return texts::kWAPhoto;
    case 2:
      return texts::kWAVideo;
    case 3:
      return texts::kWAVoice;
    case 4:
      return texts::kWAContact;
    case 5:
      return texts::kWALocation;
    case 8:
      return texts::kWADocument;
    case 15:
      return texts::kWAThumbsUp;
    default:
      return texts::kWAAttachment;
  }
}

std::vector<WAMessage> waMessages(const Database& db, int64_t session, int limit,
                                  ScanContext& context, const SourceStatements& statements) {
  std::vector<WAMessage> messages;
  Statement stmt =
      db.prepare(withValues(statements.whatsappMessages,
                            {{"chat", std::to_string(session)}, {"limit", std::to_string(limit)}}),
                 context.problems);
  while (stmt.step()) {
    sqlite3_stmt* row = stmt.get();
    // A date no clock can show is damage: the message is skipped like one without a date.
    const double date = sqlite3_column_double(row, 2) + kReferenceDateOffset;
    if (!representableMoment(date)) continue;
    WAMessage m;
    m.fromMe = sqlite3_column_int64(row, 0) == 1;
    m.text = str(row, 1).value_or("");
    if (m.text.empty()) m.text = waKinds(sqlite3_column_int64(row, 3));
    m.date = date;
    m.sender = clean(str(row, 4).value_or(""));
    messages.push_back(std::move(m));
  }
  // Reversing the query's order gives the oldest-first order the header promises; callers take
  // front() as the oldest message and back() as the newest.
  std::reverse(messages.begin(), messages.end());
  return messages;
}

std::vector<Debt> whatsappDebts(ScanContext& context, const SourceStatements& statements) {
  std::optional<Database> db = Database::open(waPath(context.home), context.problems);
  if (!db) return {};
  return whatsappDebtsIn(*db, contactNames(context.home), context, statements);
}

std::vector<Debt> whatsappDebtsIn(const Database& db, const ContactNames& names,
                                  ScanContext& context, const SourceStatements& statements) {
  std::vector<Chat> chats;
  // If the chats query cannot be prepared, a changed-schema problem is reported and the scan goes
  // on with no chats.
  if (Statement stmt =
          db.prepare(withValues(statements.whatsappChats,
                                {{"personalJidSuffix", std::string(kPersonalJidSuffix)}}),
                     context.problems)) {
    while (stmt.step()) {
      sqlite3_stmt* row = stmt.get();
      chats.push_back({sqlite3_column_int64(row, 0), str(row, 1).value_or(""),
                       str(row, 2).value_or(""), sqlite3_column_int64(row, 3)});
    }
  } else {
    context.problems.emplace_back(texts::kWhatsAppSchemaChanged);
  }
  context.read[kChannelWhatsApp] += static_cast<int64_t>(chats.size());

  std::vector<Debt> debts;
  for (const Chat& chat : chats) {
    // A negative count is WhatsApp's "marked as unread": one message tells whose turn it is.
    int limit = chat.unread < 0 ? 1 : static_cast<int>(std::min(chat.unread, kMaxMessages));
    std::vector<WAMessage> incoming = waMessages(db, chat.key, limit, context, statements);
    // Only the other person's messages can be owed an answer; a chat whose fetched messages are
    // all the user's own is dropped.
    std::erase_if(incoming, [](const WAMessage& m) { return m.fromMe; });
    if (incoming.empty()) continue;
    // The age test uses the oldest incoming message fetched, so a chat is skipped when its first
    // unread message is too old, even if newer ones follow.
    if (context.now - incoming.front().date > kLookBack) continue;

    std::string handle = "+" + chat.jid.substr(0, chat.jid.find('@'));
    std::string name;
    if (auto it = names.find(phoneKey(handle)); it != names.end()) {
      name = it->second;
    } else {
      name = chat.partner.empty() ? handle : chat.partner;
    }

    std::string text;
    // Only the last five incoming messages are shown: with 7 of them, first is 2 and messages 2 to
    // 6 are joined by the separator.
    size_t first = incoming.size() > kShownTexts ? incoming.size() - kShownTexts : 0;
    for (size_t i = first; i < incoming.size(); ++i) {
      if (i > first) text += texts::kDot;
      text += incoming[i].text;
    }
    // The question test covers every incoming message fetched, not only the five shown.
    bool asks = std::any_of(incoming.begin(), incoming.end(),
                            [](const WAMessage& m) { return asksSomething(m.text); });

    Debt debt;
    debt.channel = kChannelWhatsApp;
    debt.who = clean(name);
    debt.text = std::move(text);
    debt.date = incoming.front().date;
    debt.asks = asks;
    // Zero, one and the negative marked-unread count all report one unread message.
    debt.unread = chat.unread > 1 ? chat.unread : 1;
    debt.handle = std::move(handle);
    debts.push_back(std::move(debt));
  }
  return debts;
}

}  // namespace zirta
