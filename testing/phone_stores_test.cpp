/*
 * Checks that kGnomeCallsSchema and kChattySchema create the same tables as the reference fixture
 * dumps, with the same columns in the same order. Each dump and each schema is executed into its
 * own database in a temporary home. columns() then reads both back for comparison.
 */
#include "testing/phone_stores.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <map>
#include <sstream>

#include "testing/temp_home.h"

namespace zirta::testing {
namespace {

// Every table's columns, in order.
std::map<std::string, std::vector<std::string>> columns(const std::filesystem::path& db) {
  std::map<std::string, std::vector<std::string>> out;
  sqlite3* handle = nullptr;
  sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* tables = nullptr;
  sqlite3_prepare_v2(handle,
                     "SELECT t.name, c.name FROM sqlite_master t, pragma_table_info(t.name) c "
                     "WHERE t.type = 'table' AND t.name NOT LIKE 'sqlite_%' ORDER BY t.name, c.cid",
                     -1, &tables, nullptr);
  while (sqlite3_step(tables) == SQLITE_ROW) {
    out[reinterpret_cast<const char*>(sqlite3_column_text(tables, 0))].push_back(
        reinterpret_cast<const char*>(sqlite3_column_text(tables, 1)));
  }
  sqlite3_finalize(tables);
  sqlite3_close(handle);
  return out;
}

TEST(PhoneStores, CarryTheSchemasOfTheReferenceFixtures) {
  const std::filesystem::path linux = fixturesDir() / "linux";
  // The test counts as skipped, not failed, when the fixtures folder is absent.
  if (!std::filesystem::exists(linux)) GTEST_SKIP() << "no reference fixtures in " << linux;
  TempHome home;
  const struct {
    const char* reference;
    const char* schema;
  } stores[] = {
      {"gnome_calls_records.sql", kGnomeCallsSchema},
      {"chatty_history.sql", kChattySchema},
  };
  for (const auto& store : stores) {
    SCOPED_TRACE(store.reference);
    std::ifstream in(linux / store.reference);
    std::stringstream sql;
    sql << in.rdbuf();
    const std::filesystem::path reference = home.path() / (std::string(store.reference) + ".db");
    const std::filesystem::path ours = home.path() / (std::string(store.reference) + ".ours");
    execSql(reference, sql.str());
    execSql(ours, store.schema);
    EXPECT_EQ(columns(ours), columns(reference));
    // Guards against two empty maps comparing equal when neither side yields any table.
    EXPECT_FALSE(columns(ours).empty());
  }
}

}  // namespace
}  // namespace zirta::testing
