/*
 * Finds WhatsApp groups whose unread part needs the user. One case is a message containing a short
 * key from the user's first name; the other is a question right after the user's own message.
 * whatsappGroupDebtsIn reads each group's unread window plus one earlier message through
 * waMessages. At most one chosen message per group becomes a debt.
 */
#include "zirta/sources/whatsapp_groups.h"

#include <algorithm>
#include <optional>

#include "zirta/core/text_rules.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/home.h"
#include "zirta/sources/database.h"
#include "zirta/sources/paths.h"
#include "zirta/sources/texts.h"
#include "zirta/sources/whatsapp.h"

namespace zirta {

namespace texts = source_texts;

namespace {

constexpr double kLookBack = kDebtWindowSeconds;
constexpr int64_t kMaxWindow = 50;
constexpr size_t kNameKeyLength = 4;

struct Group {
  int64_t key = 0;
  std::string name;
  int64_t unread = 0;
};

}  // namespace

// If no space follows the first word, find returns npos and substr takes the rest of the string.
// The cut counts characters, not bytes: "ÉLODIE Blanc" gives "élod".
std::string nameKey(std::string_view fullName) {
  size_t start = fullName.find_first_not_of(' ');
  if (start == std::string_view::npos) return "";
  std::string_view first = fullName.substr(start, fullName.find(' ', start) - start);
  return firstGraphemes(lowerCase(first), kNameKeyLength);
}

const std::string& myNameKey() {
  // A function-local static is built once, on the first call, with thread-safe initialisation.
  static const std::string key = nameKey(platform::fullUserName());
  return key;
}

std::vector<Debt> whatsappGroupDebts(ScanContext& context, const SourceStatements& statements) {
  return whatsappGroupDebts(context, myNameKey(), statements);
}

std::vector<Debt> whatsappGroupDebts(ScanContext& context, std::string_view key,
                                     const SourceStatements& statements) {
  std::optional<Database> db = Database::open(waPath(context.home), context.problems);
  if (!db) return {};
  return whatsappGroupDebtsIn(*db, context, key, statements);
}

std::vector<Debt> whatsappGroupDebtsIn(const Database& db, ScanContext& context,
                                       std::string_view key, const SourceStatements& statements) {
  std::vector<Group> groups;
  db.query(statements.whatsappGroups, context.problems, [&](sqlite3_stmt* row) {
    groups.push_back({sqlite3_column_int64(row, 0), clean(str(row, 1).value_or("")),
                      sqlite3_column_int64(row, 2)});
  });
  context.read[kReadGroups] += static_cast<int64_t>(groups.size());

  std::vector<Debt> debts;
  for (const Group& group : groups) {
    // A negative count marks the group unread: the window is its last message.
    size_t window = group.unread < 0 ? 1 : static_cast<size_t>(std::min(group.unread, kMaxWindow));
    std::vector<WAMessage> messages =
        waMessages(db, group.key, static_cast<int>(window + 1), context, statements);
    // When fewer than window + 1 messages come back, the window starts at the first one and there
    // is no earlier message.
    size_t start = messages.size() > window ? messages.size() - window : 0;
    const WAMessage* before = start > 0 ? &messages[start - 1] : nullptr;

    std::vector<const WAMessage*> incoming;
    for (size_t i = start; i < messages.size(); ++i) {
      if (!messages[i].fromMe) incoming.push_back(&messages[i]);
    }
    if (incoming.empty()) continue;
    // Unlike one-to-one chats, the age test uses the newest incoming message, so an old mention
    // still counts when a recent message follows it.
    if (context.now - incoming.back()->date > kLookBack) continue;

    const WAMessage* chosen = nullptr;
    if (!key.empty()) {
      auto mention = std::find_if(incoming.begin(), incoming.end(), [&](const WAMessage* m) {
        // A plain substring test on the lower-cased text: with key "mari", "MARIOLINO" matches and
        // "Marta" does not.
        return lowerCase(m->text).find(key) != std::string::npos;
      });
      if (mention != incoming.end()) chosen = *mention;
    }
    // Somebody answered the user's own message with a question of their own.
    if (chosen == nullptr && before != nullptr && before->fromMe &&
        asksSomething(incoming.front()->text)) {
      chosen = incoming.front();
    }
    if (chosen == nullptr) continue;

    Debt debt;
    debt.channel = kChannelGroup;
    debt.who = group.name;
    if (!chosen->sender.empty()) debt.who += std::string(texts::kDot) + chosen->sender;
    debt.text = chosen->text;
    debt.date = chosen->date;
    // Every group debt counts as asking, whether it was chosen by a mention or by a question.
    debt.asks = true;
    debt.unread = group.unread > 1 ? group.unread : 1;
    debts.push_back(std::move(debt));
  }
  return debts;
}

}  // namespace zirta
