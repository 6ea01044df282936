#include "zirta/sources/diagnostics.h"

#include <cmath>
#include <filesystem>
#include <string_view>
#include <vector>

#include "zirta/core/clock.h"
#include "zirta/core/text_forms.h"
#include "zirta/core/unicode.h"
#include "zirta/sources/database.h"
#include "zirta/sources/paths.h"
#include "zirta/sources/signal.h"
#include "zirta/sources/store_reports.h"
#include "zirta/sources/stores.h"
#include "zirta/sources/texts.h"

namespace zirta {

namespace texts = source_texts;

namespace {

void printLine(std::ostream& out, const std::string& text) { printReportLine(out, text); }

using texts::fill;

constexpr size_t kMessageIdShown = 12;
constexpr size_t kMailboxShown = 70;
constexpr double kDay = 86400;

// The source report's fixed order; the stores not named follow in the table's order.
constexpr std::string_view kSourcesReportOrder[] = {"whatsapp", "messaggi", "email", "chiamate"};

constexpr const char* kUnreadByTypeQuery =
    "SELECT ZSESSIONTYPE, COUNT(*), SUM(ZUNREADCOUNT) FROM ZWACHATSESSION WHERE "
    "IFNULL(ZUNREADCOUNT,0) != 0 AND IFNULL(ZARCHIVED,0) = 0 GROUP BY ZSESSIONTYPE";

std::string integer(sqlite3_stmt* row, int column) {
  return std::to_string(sqlite3_column_int64(row, column));
}

std::string text(sqlite3_stmt* row, int column) { return str(row, column).value_or(""); }

std::optional<double> real(sqlite3_stmt* row, int column) {
  if (sqlite3_column_type(row, column) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_double(row, column);
}

std::vector<std::string> columnNames(const Database& db, std::string_view table,
                                     ScanContext& context) {
  std::vector<std::string> names;
  db.query("PRAGMA table_info(" + std::string(table) + ")", context.problems,
           [&](sqlite3_stmt* row) { names.push_back(text(row, 1)); });
  return names;
}

void whatsappCounts(std::ostream& out, const Database& db, ScanContext& context) {
  db.query(kUnreadByTypeQuery, context.problems, [&](sqlite3_stmt* row) {
    printLine(out, fill(texts::kSchemaUnread, {integer(row, 0), integer(row, 1), integer(row, 2)}));
  });
  db.query(
      "SELECT ZSESSIONTYPE, IFNULL(ZPARTNERNAME,''), IFNULL(ZCONTACTJID,''), ZUNREADCOUNT FROM "
      "ZWACHATSESSION WHERE IFNULL(ZUNREADCOUNT,0) != 0 AND IFNULL(ZARCHIVED,0) = 0 AND "
      "ZSESSIONTYPE > 1",
      context.problems, [&](sqlite3_stmt* row) {
        std::string jid = text(row, 2);
        size_t at = jid.rfind('@');
        std::string domain = at == std::string::npos ? "" : jid.substr(at + 1);
        printLine(out, fill(texts::kSchemaSpecialChat,
                            {integer(row, 0), text(row, 1), domain, integer(row, 3)}));
      });
  db.query(
      "SELECT COUNT(*), SUM(ZUNREADCOUNT) FROM ZWACHATSESSION WHERE IFNULL(ZUNREADCOUNT,0) != 0 "
      "AND ZARCHIVED = 1",
      context.problems,
      [&](sqlite3_stmt* row) { printLine(out, fill(texts::kSchemaArchived, {integer(row, 0)})); });
}

void callCounts(std::ostream& out, const Database& db, ScanContext& context) {
  db.query("SELECT COUNT(*), SUM(ZANSWERED = 0 AND ZORIGINATED = 0), MAX(ZDATE) FROM ZCALLRECORD",
           context.problems, [&](sqlite3_stmt* row) {
             printLine(out, fill(texts::kSchemaCalls, {integer(row, 0), integer(row, 1),
                                                       decimal(sqlite3_column_double(row, 2))}));
           });
}

void mailCounts(std::ostream& out, const Database& db, ScanContext& context) {
  db.query(
      "SELECT g.message_id_header FROM messages m JOIN message_global_data g ON g.ROWID = "
      "m.global_message_id ORDER BY m.date_received DESC LIMIT 1",
      context.problems, [&](sqlite3_stmt* row) {
        printLine(out,
                  fill(texts::kSchemaMessageId, {firstGraphemes(text(row, 0), kMessageIdShown)}));
      });
  std::vector<std::string> tables;
  if (db.query("SELECT name FROM sqlite_master WHERE type='table'", context.problems,
               [&](sqlite3_stmt* row) { tables.push_back(text(row, 0)); })) {
    printLine(out, fill(texts::kSchemaTables, {join(tables, ", ")}));
  }
  db.query("SELECT MAX(date_received), MAX(date_sent), COUNT(*) FROM messages WHERE deleted = 0",
           context.problems, [&](sqlite3_stmt* row) {
             printLine(out, fill(texts::kSchemaMailDates,
                                 {integer(row, 0), integer(row, 1), integer(row, 2),
                                  std::to_string(static_cast<int64_t>(std::trunc(context.now)))}));
           });
  db.query(
      "SELECT COUNT(*) FROM messages m JOIN labels l ON l.message_id = m.ROWID JOIN mailboxes mb "
      "ON mb.ROWID = l.mailbox_id WHERE mb.url LIKE '%Posta%20inviata' AND m.date_received > "
      "strftime('%s','now') - 30*86400",
      context.problems, [&](sqlite3_stmt* row) {
        printLine(out, fill(texts::kSchemaSentRecently, {integer(row, 0)}));
      });
  db.query(
      "WITH sent AS (SELECT l.message_id AS id FROM labels l JOIN mailboxes mb ON mb.ROWID = "
      "l.mailbox_id WHERE mb.url LIKE '%Posta%20inviata'),\n"
      "known AS (SELECT DISTINCT r.address AS a FROM recipients r JOIN sent ON sent.id = "
      "r.message)\n"
      "SELECT (SELECT COUNT(*) FROM messages m WHERE m.sender IN (SELECT a FROM known)),\n"
      "       (SELECT COUNT(*) FROM messages m WHERE m.sender IN (SELECT a FROM known) AND "
      "m.date_received > strftime('%s','now') - 30*86400),\n"
      "       (SELECT COUNT(*) FROM messages m WHERE m.sender IN (SELECT a FROM known) AND m.read "
      "= 0)",
      context.problems, [&](sqlite3_stmt* row) {
        printLine(out, fill(texts::kSchemaKnownSenders,
                            {integer(row, 0), integer(row, 1), integer(row, 2)}));
      });
  std::vector<std::string> labels;
  if (db.query("PRAGMA table_info(labels)", context.problems,
               [&](sqlite3_stmt* row) { labels.push_back(text(row, 1)); })) {
    printLine(out, fill(texts::kSchemaLabels, {join(labels, ", ")}));
  }
  db.query(
      "SELECT mb.url, COUNT(*) FROM labels l JOIN mailboxes mb ON mb.ROWID = l.mailbox_id GROUP BY "
      "mb.ROWID",
      context.problems, [&](sqlite3_stmt* row) {
        printLine(out, fill(texts::kSchemaMailbox, {text(row, 0), integer(row, 1)}));
      });
}

void schemaSection(std::ostream& out, const SchemaSection& section,
                   const std::filesystem::path& path, ScanContext& context) {
  std::optional<Database> db = Database::open(path, context.problems);
  if (!db) return;
  printLine(out, fill(texts::kSchemaHeader, {path.string()}));
  for (std::string_view table : section.tables) {
    printLine(out,
              fill(texts::kSchemaTable, {table, join(columnNames(*db, table, context), ", ")}));
  }
  section.counts(out, *db, context);
}

constexpr std::string_view kWhatsAppTables[] = {"ZWACHATSESSION", "ZWAMESSAGE", "ZWAGROUPMEMBER",
                                                "ZWAMESSAGEINFO"};
constexpr std::string_view kMailTables[] = {"messages",  "addresses", "recipients",
                                            "mailboxes", "subjects",  "message_global_data"};
constexpr std::string_view kCallsTables[] = {"ZCALLRECORD"};

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::string sourceAge(std::optional<double> date, double now) {
  // A date beyond any clock is damage, shown as no date at all.
  if (!date || !representableMoment(*date)) return std::string(texts::kAgeNever);
  int64_t minutes = static_cast<int64_t>(std::trunc((now - *date) / 60));
  if (minutes <= 59) return fill(texts::kAgeMinutes, {std::to_string(minutes)});
  if (minutes > 1439) return fill(texts::kAgeDays, {std::to_string(minutes / 1440)});
  return fill(texts::kAgeHours, {std::to_string(minutes / 60)});
}

void printReportLine(std::ostream& out, const std::string& text) {
  out << terminalText(text) << '\n';
}

const SchemaSection kWhatsAppSchema = {.tables = kWhatsAppTables, .counts = whatsappCounts};
const SchemaSection kMailSchema = {.tables = kMailTables, .counts = mailCounts};
const SchemaSection kCallsSchema = {.tables = kCallsTables, .counts = callCounts};

void whatsappFreshness(std::ostream& out, ScanContext& context,
                       const std::optional<std::filesystem::path>& database) {
  const double now = context.now;
  std::optional<Database> wa =
      database ? Database::open(*database, context.problems) : std::nullopt;
  if (!wa) {
    out << texts::kSourcesWhatsAppUnreadable << '\n';
    return;
  }
  std::string since = decimal(now - kReferenceDateOffset - kDay);
  wa->query(
      "SELECT MAX(ZMESSAGEDATE), SUM(ZISFROMME = 0 AND ZMESSAGEDATE > " + since +
          ") FROM ZWAMESSAGE",
      context.problems, [&](sqlite3_stmt* row) {
        std::optional<double> latest = real(row, 0);
        if (latest) *latest += kReferenceDateOffset;
        printLine(out, fill(texts::kSourcesWhatsApp, {sourceAge(latest, now), integer(row, 1)}));
      });
  wa->query(kUnreadByTypeQuery, context.problems, [&](sqlite3_stmt* row) {
    printLine(out, fill(texts::kSourcesWhatsAppChats,
                        {integer(row, 0), integer(row, 1), integer(row, 2)}));
  });
}

void messagesFreshness(std::ostream& out, ScanContext& context,
                       const std::optional<std::filesystem::path>& database) {
  const double now = context.now;
  std::optional<Database> messages =
      database ? Database::open(*database, context.problems) : std::nullopt;
  if (!messages) {
    out << texts::kSourcesMessagesUnreadable << '\n';
    return;
  }
  messages->query(
      "SELECT MAX(date), SUM(is_from_me = 0 AND is_read = 0) FROM message", context.problems,
      [&](sqlite3_stmt* row) {
        std::optional<double> latest;
        if (sqlite3_column_type(row, 0) != SQLITE_NULL) {
          latest = static_cast<double>(sqlite3_column_int64(row, 0)) / 1e9 + kReferenceDateOffset;
        }
        printLine(out, fill(texts::kSourcesMessages, {sourceAge(latest, now), integer(row, 1)}));
      });
}

void mailFreshness(std::ostream& out, ScanContext& context,
                   const std::optional<std::filesystem::path>& database) {
  const double now = context.now;
  std::optional<Database> mail =
      database ? Database::open(*database, context.problems) : std::nullopt;
  if (!mail) {
    out << texts::kSourcesMailUnreadable << '\n';
    return;
  }
  int64_t since = static_cast<int64_t>(std::trunc(now)) - static_cast<int64_t>(kDay);
  mail->query(
      "SELECT MAX(date_received), SUM(read = 0 AND date_received > " + std::to_string(since) +
          ") FROM messages WHERE deleted = 0",
      context.problems, [&](sqlite3_stmt* row) {
        printLine(out, fill(texts::kSourcesMail, {sourceAge(real(row, 0), now), integer(row, 1)}));
      });
  mail->query("SELECT url FROM mailboxes WHERE url LIKE '%/INBOX' LIMIT 6", context.problems,
              [&](sqlite3_stmt* row) {
                std::string url = replaceAll(text(row, 0), "%40", "@");
                printLine(out, fill(texts::kSourcesMailbox, {firstGraphemes(url, kMailboxShown)}));
              });
}

void callsFreshness(std::ostream& out, ScanContext& context,
                    const std::optional<std::filesystem::path>& database) {
  const double now = context.now;
  std::optional<Database> calls =
      database ? Database::open(*database, context.problems) : std::nullopt;
  if (!calls) return;
  calls->query(
      "SELECT MAX(ZDATE), COUNT(*) FROM ZCALLRECORD", context.problems, [&](sqlite3_stmt* row) {
        std::optional<double> latest = real(row, 0);
        if (latest) *latest += kReferenceDateOffset;
        printLine(out, fill(texts::kSourcesCalls, {sourceAge(latest, now), integer(row, 1)}));
      });
}

void signalFreshness(std::ostream& out, ScanContext& context,
                     const std::optional<std::filesystem::path>&) {
  std::optional<SignalDatabase> db = SignalDatabase::open(context);
  if (!db) {
    printLine(out, std::string(texts::kSourcesSignalUnreadable));
    return;
  }
  std::optional<double> latest;
  db->query(std::string("SELECT ") + db->schema().date +
                " FROM messages WHERE type IN ('incoming', 'outgoing') ORDER BY received_at DESC "
                "LIMIT 1",
            {}, context, [&](const platform::CipherRow& row) {
              if (const auto* ms = std::get_if<int64_t>(&row[0])) latest = *ms / 1000.0;
              return false;
            });
  int64_t chats = 0;
  int64_t groups = 0;
  db->query(
      "SELECT c.type, COUNT(DISTINCT m.conversationId) FROM messages m JOIN conversations c ON "
      "c.id = m.conversationId WHERE m.readStatus = 1 AND m.type = 'incoming' AND m.storyId IS "
      "NULL GROUP BY c.type",
      {}, context, [&](const platform::CipherRow& row) {
        const auto* type = std::get_if<std::string>(&row[0]);
        const auto* count = std::get_if<int64_t>(&row[1]);
        if (type != nullptr && count != nullptr) (*type == "group" ? groups : chats) += *count;
        return true;
      });
  printLine(out, fill(texts::kSourcesSignal, {sourceAge(latest, context.now), std::to_string(chats),
                                              std::to_string(groups)}));
  const platform::SignalTable* module = platform::signalModule();
  printLine(out, fill(texts::kSourcesSignalFound,
                      {db->install().database().string(), std::to_string(db->version()),
                       db->keySource(), module != nullptr ? module->cipherVersion() : ""}));
}

void printSchema(std::ostream& out, ScanContext& context) {
  // The Mac stores always, in the table's order; any other only when its database exists.
  for (const MessageStore& store : messageStores()) {
    if (store.schema == nullptr) continue;
    std::optional<std::filesystem::path> database = store.locate(context);
    if (!database) continue;
    if (!store.macStore && !std::filesystem::exists(*database)) continue;
    schemaSection(out, *store.schema, *database, context);
  }
  for (const std::string& problem : context.problems) {
    printLine(out, fill(texts::kSchemaProblem, {problem}));
  }
}

void printSources(std::ostream& out, ScanContext& context, bool mailRunning) {
  const std::vector<const MessageStore*> stores = storesInOrder(kSourcesReportOrder);
  std::vector<std::pair<const MessageStore*, std::filesystem::path>> others;
  for (const MessageStore* store : stores) {
    std::optional<std::filesystem::path> database = store->locate(context);
    if (store->macStore) {
      store->freshness(out, context, database);
    } else if (database && std::filesystem::exists(*database)) {
      others.emplace_back(store, *database);
    }
  }
  printLine(out, fill(texts::kSourcesMailOpen, {mailRunning ? texts::kYes : texts::kNo}));
  for (const auto& [store, database] : others) store->freshness(out, context, database);
}

}  // namespace zirta
