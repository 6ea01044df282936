#include "zirta/sources/phone_reports.h"

#include <optional>
#include <string>
#include <string_view>

#include "zirta/sources/database.h"
#include "zirta/sources/diagnostics.h"
#include "zirta/sources/gnome_calls.h"
#include "zirta/sources/store_reports.h"
#include "zirta/sources/texts.h"

namespace zirta {

namespace texts = source_texts;

namespace {

constexpr std::string_view kChattyTables[] = {"threads", "messages", "users", "accounts"};
constexpr std::string_view kGnomeCallsTables[] = {"calls"};

void noCounts(std::ostream&, const Database&, ScanContext&) {}

}  // namespace

const SchemaSection kChattyReportSection = {.tables = kChattyTables, .counts = noCounts};
const SchemaSection kGnomeCallsReportSection = {.tables = kGnomeCallsTables, .counts = noCounts};

void chattyFreshness(std::ostream& out, ScanContext& context,
                     const std::optional<std::filesystem::path>& database) {
  if (!database) return;
  std::optional<Database> db = Database::open(*database, context.problems);
  if (!db) return;
  db->query(
      "SELECT MAX(time), (SELECT COUNT(*) FROM threads WHERE last_read_id IS NOT NULL) "
      "FROM messages",
      context.problems, [&](sqlite3_stmt* row) {
        std::optional<double> latest;
        if (sqlite3_column_type(row, 0) != SQLITE_NULL) {
          latest = static_cast<double>(sqlite3_column_int64(row, 0));
        }
        printReportLine(out, texts::fill(texts::kSourcesChatty,
                                         {sourceAge(latest, context.now),
                                          std::to_string(sqlite3_column_int64(row, 1))}));
      });
}

void gnomeCallsFreshness(std::ostream& out, ScanContext& context,
                         const std::optional<std::filesystem::path>& database) {
  if (!database) return;
  std::optional<Database> db = Database::open(*database, context.problems);
  if (!db) return;
  db->query("SELECT MAX(start), COUNT(*) FROM calls", context.problems, [&](sqlite3_stmt* row) {
    std::optional<double> latest;
    if (auto text = str(row, 0)) latest = gnomeCallsDate(*text);
    printReportLine(out, texts::fill(texts::kSourcesGnomeCalls,
                                     {sourceAge(latest, context.now),
                                      std::to_string(sqlite3_column_int64(row, 1))}));
  });
}

}  // namespace zirta
