// Read-only access to the outside SQLite databases of the messaging applications. Every failure
// becomes one Italian problem line in the scan's context. A Database is owned by the reader that
// opened it and closed when it goes out of scope; use it on one thread.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zirta/core/debt.h"

namespace zirta {

// A prepared statement, finalized when it goes out of scope.
class Statement {
 public:
  Statement() = default;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept;
  ~Statement();

  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  // Steps once; true while the step yields a row (any other result ends the rows silently).
  bool step();

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

class Database {
 public:
  Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Database& operator=(Database&&) = delete;
  ~Database();

  // Opens `path` read-only through a "file:" URI with "?mode=ro". On failure appends
  // "{file name}: {why}" to `problems` and gives nothing; why, in Italian: "non trovato in
  // {folder}", "non leggibile: permessi", "non è un file regolare", "non è un database",
  // "danneggiato", or for the rarer errors "errore: " and SQLite's own words (the system's
  // "authorization denied" keeps its words, with the Full Disk Access hint).
  // `state`, when given, tells which kind of failure it was (kRead when it opened).
  static std::optional<Database> open(const std::filesystem::path& path,
                                      std::vector<std::string>& problems,
                                      StoreState* state = nullptr);
  // The same for a file that no application writes any more (a copy in a phone's backup):
  // opened "immutable", so SQLite takes no lock and creates no "-wal" or "-shm" file beside it.
  static std::optional<Database> openSnapshot(const std::filesystem::path& path,
                                              std::vector<std::string>& problems);

  // Like open, for a database whose owner writes through a rollback journal: one that is busy
  // with a write is tried once more after a short wait; still busy, it gives nothing and
  // appends `busyLine` instead of SQLite's message.
  static std::optional<Database> openWaitingOnce(const std::filesystem::path& path,
                                                 std::vector<std::string>& problems,
                                                 std::string_view busyLine);

  // Prepares one statement; on failure appends "SQL: {error}" to `problems` and gives an empty
  // Statement.
  Statement prepare(std::string_view sql, std::vector<std::string>& problems) const;

  // Prepares `sql` and calls `row` for every result row. False (with the "SQL: " line) when the
  // statement cannot be prepared; true otherwise, whatever the steps gave.
  bool query(std::string_view sql, std::vector<std::string>& problems,
             const std::function<void(sqlite3_stmt*)>& row) const;

  sqlite3* handle() const { return db_; }

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  // One attempt: the database, or nothing with SQLite's result code, the problem line and the
  // kind of failure.
  static std::optional<Database> attempt(const std::filesystem::path& path, int& rc,
                                         std::string& problem, StoreState& state,
                                         bool snapshot = false);
  sqlite3* db_ = nullptr;
};

// The problem line of a database that cannot be opened: "{file name}: {error}", with the hint
// about Full Disk Access when the error says "authorization denied".
std::string databaseProblem(const std::filesystem::path& path, const std::string& error);

// The "file:" URI of a path, with the characters SQLite's URI syntax treats specially
// ("?", "#", "%") percent-escaped, and "?mode=ro" appended.
std::string readOnlyURI(const std::filesystem::path& path);

// Column readers: nothing for NULL (and, for blobs, for an empty value).
std::optional<std::string> str(sqlite3_stmt* stmt, int column);
std::optional<std::string> blob(sqlite3_stmt* stmt, int column);

}  // namespace zirta
