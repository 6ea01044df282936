/*
 * Turns Chatty's SQLite history into debts for unanswered direct threads and for group threads
 * that call for the user. Both entry points open the file, getting nothing and no problem if it is
 * absent. They then ask unreadThreads for threads of one type and load each thread's messages with
 * threadMessages, starting just before its first unread one. Direct threads keep the recent
 * incoming unread messages after the user's own last unread-part message. Group threads keep one
 * message that mentions the user's key or asks something right after the user spoke. Problems and
 * read counts go to the caller's context.
 */
#include "zirta/sources/chatty.h"

#include <algorithm>
#include <optional>
#include <string>

#include "zirta/core/contacts.h"
#include "zirta/core/text_forms.h"
#include "zirta/core/text_rules.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/files.h"
#include "zirta/sources/database.h"
#include "zirta/sources/texts.h"
#include "zirta/sources/whatsapp_groups.h"

namespace zirta {

namespace texts = source_texts;

namespace {

constexpr double kLookBack = kDebtWindowSeconds;
// A direct debt shows at most the last five waiting texts.
constexpr size_t kShownTexts = 5;
// A group thread is judged on at most its 50 newest messages.
constexpr size_t kMaxGroupWindow = 50;
// Thread types and message directions as the history's rows store them; the tests build incoming
// messages with 1 and the user's own with -1.
constexpr int64_t kDirectThread = 0;
constexpr int64_t kGroupThread = 1;
constexpr int64_t kFromMe = -1;
constexpr int64_t kIncoming = 1;

struct Thread {
  int64_t id = 0;
  int64_t type = 0;
  std::string name;   // the other party's number, or the group's identifier
  std::string alias;  // the name the user gave it
  // Id of the thread's first unread message; messages with an id at or above it are taken as
  // unread.
  int64_t firstUnread = 0;
};

struct Message {
  int64_t id = 0;
  int64_t direction = 0;
  std::string body;
  double time = 0;
  std::string sender;       // the sender's username: a number for SMS
  std::string senderAlias;  // users.alias, else the message's own alias
};

// Opens the history, or nothing (silently when it does not exist).
std::optional<Database> openHistory(ScanContext& context) {
  const std::filesystem::path path = chattyPath(context.home);
  // Only a missing file is silent; any other status goes to Database::open, which reports its own
  // problems.
  if (platform::regularFileStatus(path) == platform::FileStatus::kNotFound) return std::nullopt;
  return Database::open(path, context.problems);
}

// The unread threads of `type`; a thread whose first unread message is gone gets its line.
std::vector<Thread> unreadThreads(const Database& db, int64_t type, ScanContext& context,
                                  const SourceStatements& statements) {
  std::vector<Thread> threads;
  db.query(statements.chattyThreads, context.problems, [&](sqlite3_stmt* row) {
    // The one thread query serves both entry points, so rows of the other type are dropped here.
    if (sqlite3_column_int64(row, 1) != type) return;
    Thread t{sqlite3_column_int64(row, 0), type, str(row, 2).value_or(""), str(row, 3).value_or(""),
             sqlite3_column_int64(row, 4)};
    // A zero in column 5 marks a thread whose first unread message is not in the history; the
    // problem is reported but the thread is still returned.
    if (sqlite3_column_int64(row, 5) == 0) {
      context.problems.push_back(texts::fill(
          texts::kChattyFirstUnreadMissing,
          {chattyPath(context.home).filename().string(), t.alias.empty() ? t.name : t.alias}));
    }
    threads.push_back(std::move(t));
  });
  return threads;
}

// The thread's messages from the one just before its first unread message, in order.
std::vector<Message> threadMessages(const Database& db, const Thread& thread, ScanContext& context,
                                    const SourceStatements& statements) {
  std::vector<Message> messages;
  db.query(
      withValues(statements.chattyMessages, {{"thread", std::to_string(thread.id)},
                                             {"firstUnread", std::to_string(thread.firstUnread)}}),
      context.problems, [&](sqlite3_stmt* row) {
        const double time = static_cast<double>(sqlite3_column_int64(row, 3));
        // Rows whose time cannot be a valid moment are skipped rather than given a wrong date.
        if (!representableMoment(time)) return;
        Message m{sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 1),
                  str(row, 2).value_or(""),     time,
                  str(row, 4).value_or(""),     str(row, 5).value_or("")};
        // Column 6 stands in when the sender has no alias of their own.
        if (m.senderAlias.empty()) m.senderAlias = str(row, 6).value_or("");
        messages.push_back(std::move(m));
      });
  return messages;
}

// A person's name: the address book's, else the alias Chatty keeps, else the handle.
std::string personName(const std::string& handle, const std::string& alias,
                       const ContactNames& names) {
  std::string name = displayName(handle, names);
  // Only when displayName gives the handle back unchanged does Chatty's alias win, so an
  // address-book name beats the alias.
  if (name == handle && !alias.empty()) name = alias;
  return clean(name);
}

}  // namespace

std::filesystem::path chattyPath(const std::filesystem::path& home) {
  return home / ".purple" / "chatty" / "db" / "chatty-history.db";
}

std::vector<Debt> chattyDebts(ScanContext& context, const SourceStatements& statements) {
  std::optional<Database> db = openHistory(context);
  if (!db) return {};
  const ContactNames& names = contactNames(context.home);
  std::vector<Debt> debts;
  for (const Thread& thread : unreadThreads(*db, kDirectThread, context, statements)) {
    std::vector<Message> messages = threadMessages(*db, thread, context, statements);
    // Only what came after the user's own last message still waits for an answer.
    auto mine = std::find_if(messages.rbegin(), messages.rend(), [&](const Message& m) {
      return m.direction == kFromMe && m.id >= thread.firstUnread;
    });
    std::vector<const Message*> waiting;
    for (auto it = mine.base(); it != messages.end(); ++it) {
      // Example: with firstUnread 0 and messages ciao, the user's eccomi, a che ora?, only a che
      // ora? waits. The time test is strict, so a message exactly kLookBack old no longer counts.
      if (it->id >= thread.firstUnread && it->direction == kIncoming &&
          it->time > context.now - kLookBack) {
        waiting.push_back(&*it);
      }
    }
    if (waiting.empty()) continue;
    const std::string handle =
        waiting.back()->sender.empty() ? thread.name : waiting.back()->sender;
    // A thread without a usable handle, or whose handle looks automated, is skipped and not
    // counted.
    if (handle.empty() || looksAutomated(handle)) continue;

    std::vector<std::string> shown;
    // Starts five from the end: 7 waiting texts start at index 2, while 3 start at 0.
    for (size_t i = waiting.size() > kShownTexts ? waiting.size() - kShownTexts : 0;
         i < waiting.size(); ++i) {
      shown.push_back(waiting[i]->body);
    }
    std::string text = join(shown, texts::kDot);
    std::string alias = thread.alias.empty() ? waiting.back()->senderAlias : thread.alias;
    Debt debt{.channel = kChannelMessages,
              .who = personName(handle, alias, names),
              .text = text,
              .date = waiting.front()->time,
              .asks = asksSomething(text)};
    debt.unread = static_cast<int64_t>(waiting.size());
    debt.handle = handle;
    debts.push_back(std::move(debt));
  }
  // Counts only the threads that produced a debt.
  context.read[kChannelMessages] += static_cast<int64_t>(debts.size());
  return debts;
}

std::vector<Debt> chattyGroupDebts(ScanContext& context, const SourceStatements& statements) {
  return chattyGroupDebts(context, myNameKey(), statements);
}

std::vector<Debt> chattyGroupDebts(ScanContext& context, std::string_view key,
                                   const SourceStatements& statements) {
  std::optional<Database> db = openHistory(context);
  if (!db) return {};
  const ContactNames& names = contactNames(context.home);
  std::vector<Thread> threads = unreadThreads(*db, kGroupThread, context, statements);
  // Unlike direct threads, every unread group thread counts here, even one that yields no debt.
  context.read[kReadGroups] += static_cast<int64_t>(threads.size());
  std::vector<Debt> debts;
  for (const Thread& thread : threads) {
    std::vector<Message> messages = threadMessages(*db, thread, context, statements);
    auto firstUnread = std::find_if(messages.begin(), messages.end(),
                                    [&](const Message& m) { return m.id >= thread.firstUnread; });
    // When no message reaches firstUnread, start equals the size and the thread gets no incoming
    // messages.
    size_t start = static_cast<size_t>(firstUnread - messages.begin());
    // Example: 120 messages with the first unread at index 10 start at 70, the newest 50.
    start = std::max(
        start, messages.size() > kMaxGroupWindow ? messages.size() - kMaxGroupWindow : size_t{0});
    // The message just before the window tells whether the user spoke last before it.
    const Message* before = start > 0 ? &messages[start - 1] : nullptr;
    std::vector<const Message*> incoming;
    for (size_t i = start; i < messages.size(); ++i) {
      if (messages[i].direction == kIncoming) incoming.push_back(&messages[i]);
    }
    // Only the newest incoming message must be inside the window; older incoming ones in the
    // window still count.
    if (incoming.empty() || context.now - incoming.back()->time > kLookBack) continue;

    const Message* chosen = nullptr;
    if (!key.empty()) {
      auto mention = std::find_if(incoming.begin(), incoming.end(), [&](const Message* m) {
        // Only the body is lowercased, so the key is matched as given; the earliest mentioning
        // message wins.
        return lowerCase(m->body).find(key) != std::string::npos;
      });
      if (mention != incoming.end()) chosen = *mention;
    }
    // Without a mention, a question as the first incoming message right after the user's own
    // message makes the debt.
    if (chosen == nullptr && before != nullptr && before->direction == kFromMe &&
        asksSomething(incoming.front()->body)) {
      chosen = incoming.front();
    }
    if (chosen == nullptr) continue;

    Debt debt;
    debt.channel = kChannelGroup;
    // The group's name, then the separator and the sender's name when one is found.
    debt.who = clean(thread.alias.empty() ? thread.name : thread.alias);
    if (std::string sender = personName(chosen->sender, chosen->senderAlias, names);
        !sender.empty()) {
      debt.who += std::string(texts::kDot) + sender;
    }
    debt.text = chosen->body;
    debt.date = chosen->time;
    // A group debt is marked as asking whatever its text, and no handle is set.
    debt.asks = true;
    debt.unread = static_cast<int64_t>(incoming.size());
    debts.push_back(std::move(debt));
  }
  return debts;
}

}  // namespace zirta
