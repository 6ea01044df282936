#include "zirta/sources/database.h"

#include <chrono>
#include <thread>

#include "zirta/platform/files.h"
#include "zirta/sources/texts.h"

namespace zirta {

namespace texts = source_texts;

namespace {
// A regular file, or a link to one, that we may still be refused to open (permissions): SQLite
// then gives its own reason.
bool isRegularFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}
}  // namespace

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

bool Statement::step() { return stmt_ != nullptr && sqlite3_step(stmt_) == SQLITE_ROW; }

Database::~Database() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

std::string databaseProblem(const std::filesystem::path& path, const std::string& error) {
  std::string line = path.filename().string() + ": " + error;
  if (error.find("authorization denied") != std::string::npos) line += texts::kFullDiskAccessHint;
  return line;
}

std::string readOnlyURI(const std::filesystem::path& path) {
  std::string uri = "file:";
  for (char c : path.string()) {
    switch (c) {
      case '?':
        uri += "%3f";
        break;
      case '#':
        uri += "%23";
        break;
      case '%':
        uri += "%25";
        break;
      default:
        uri += c;
    }
  }
  return uri + "?mode=ro";
}

std::optional<Database> Database::attempt(const std::filesystem::path& path, int& rc,
                                          std::string& problem, bool snapshot) {
  // SQLite opens the database and its write-ahead files with a blocking open(): a FIFO there
  // would hold the run for ever, a device would be read without end. Only regular files are
  // handed to it; a missing file is left to SQLite's own answer.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::filesystem::path file = path;
    file += suffix;
    if (platform::regularFileStatus(file) == platform::FileStatus::kFailed &&
        !isRegularFile(file)) {
      rc = SQLITE_CANTOPEN;
      problem = databaseProblem(file, std::string(texts::kNotARegularFile));
      return std::nullopt;
    }
  }
  sqlite3* db = nullptr;
  const std::string uri = readOnlyURI(path) + (snapshot ? "&immutable=1" : "");
  rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  if (rc == SQLITE_OK) {
    // A file that is not a database only shows itself at the first read; the schema read
    // surfaces it here, as an opening failure.
    rc = sqlite3_exec(db, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return Database(db);
  }
  problem = databaseProblem(
      path, db != nullptr ? std::string(sqlite3_errmsg(db)) : std::string(texts::kUnknownError));
  if (db != nullptr) sqlite3_close_v2(db);
  return std::nullopt;
}

std::optional<Database> Database::open(const std::filesystem::path& path,
                                       std::vector<std::string>& problems) {
  int rc = SQLITE_OK;
  std::string problem;
  std::optional<Database> db = attempt(path, rc, problem);
  if (!db) problems.push_back(std::move(problem));
  return db;
}

std::optional<Database> Database::openSnapshot(const std::filesystem::path& path,
                                               std::vector<std::string>& problems) {
  int rc = SQLITE_OK;
  std::string problem;
  std::optional<Database> db = attempt(path, rc, problem, /*snapshot=*/true);
  if (!db) problems.push_back(std::move(problem));
  return db;
}

std::optional<Database> Database::openWaitingOnce(const std::filesystem::path& path,
                                                  std::vector<std::string>& problems,
                                                  std::string_view busyLine) {
  int rc = SQLITE_OK;
  std::string problem;
  if (std::optional<Database> db = attempt(path, rc, problem)) return db;
  if ((rc & 0xff) != SQLITE_BUSY) {
    problems.push_back(std::move(problem));
    return std::nullopt;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  if (std::optional<Database> db = attempt(path, rc, problem)) return db;
  problems.push_back((rc & 0xff) == SQLITE_BUSY ? std::string(busyLine) : std::move(problem));
  return std::nullopt;
}

Statement Database::prepare(std::string_view sql, std::vector<std::string>& problems) const {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
      SQLITE_OK) {
    problems.push_back(std::string(texts::kSQLProblem) + sqlite3_errmsg(db_));
    sqlite3_finalize(stmt);
    return Statement();
  }
  return Statement(stmt);
}

bool Database::query(std::string_view sql, std::vector<std::string>& problems,
                     const std::function<void(sqlite3_stmt*)>& row) const {
  Statement stmt = prepare(sql, problems);
  if (!stmt) return false;
  while (stmt.step()) row(stmt.get());
  return true;
}

std::optional<std::string> str(sqlite3_stmt* stmt, int column) {
  if (sqlite3_column_type(stmt, column) == SQLITE_NULL) return std::nullopt;
  const unsigned char* text = sqlite3_column_text(stmt, column);
  if (text == nullptr) return std::string();
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

std::optional<std::string> blob(sqlite3_stmt* stmt, int column) {
  const void* data = sqlite3_column_blob(stmt, column);
  int size = sqlite3_column_bytes(stmt, column);
  if (data == nullptr || size <= 0) return std::nullopt;
  return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace zirta
