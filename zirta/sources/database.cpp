#include "zirta/sources/database.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "zirta/platform/files.h"
#include "zirta/platform/home.h"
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

// Why a path could not be opened, in the words of the problem lines, and its kind.
struct Refusal {
  StoreState state;
  std::string text;
};

// A folder as the user reads it: under the home folder, from "~".
std::string folderShown(const std::filesystem::path& folder) {
  const std::filesystem::path& home = platform::home();
  std::filesystem::path relative = folder.lexically_relative(home);
  if (home == "/" || relative.empty() || *relative.begin() == "..") return folder.string();
  return relative == "." ? std::string("~") : "~/" + relative.string();
}

// Why the system refused the path; nothing when it did not say.
std::optional<Refusal> systemRefusal(const std::filesystem::path& path, int error) {
  switch (error) {
    case 0:
      return std::nullopt;
    case ENOENT:
    case ENOTDIR:
      return Refusal{StoreState::kAbsent,
                     texts::fill(texts::kNotFoundIn, {folderShown(path.parent_path())})};
    case EACCES:
    case EPERM:
      return Refusal{StoreState::kNoPermission, std::string(texts::kNoPermission)};
    default:
      return Refusal{StoreState::kFailed, std::string(texts::kUnreadable)};
  }
}

// Why SQLite could not open or read the database.
Refusal sqliteRefusal(const std::filesystem::path& path, sqlite3* db, int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
      return {StoreState::kNotADatabase, std::string(texts::kNotADatabase)};
    case SQLITE_CORRUPT:
      return {StoreState::kDamaged, std::string(texts::kDamaged)};
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
      if (auto refusal = systemRefusal(path, sqlite3_system_errno(db))) return *refusal;
      break;
    default:
      break;
  }
  const std::string message = sqlite3_errmsg(db);
  // The system's own refusal of a protected file keeps its words, so its hint can follow.
  if (message.find("authorization denied") != std::string::npos) {
    return {StoreState::kNoPermission, message};
  }
  return {StoreState::kFailed, std::string(texts::kSQLiteError) + message};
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
                                          std::string& problem, StoreState& state, bool snapshot) {
  auto refuse = [&](const std::filesystem::path& file, const Refusal& refusal) {
    problem = databaseProblem(file, refusal.text);
    state = refusal.state;
    return std::nullopt;
  };
  // A missing file, or one behind a folder that may not be entered, is told as such before
  // SQLite is asked.
  std::error_code error;
  if (std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found ||
      error) {
    rc = SQLITE_CANTOPEN;
    return refuse(path,
                  systemRefusal(path, error ? error.value() : ENOENT)
                      .value_or(Refusal{StoreState::kFailed, std::string(texts::kUnreadable)}));
  }
  // SQLite opens the database and its write-ahead files with a blocking open(): a FIFO there
  // would hold the run for ever, a device would be read without end. Only regular files are
  // handed to it.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::filesystem::path file = path;
    file += suffix;
    if (platform::regularFileStatus(file) == platform::FileStatus::kFailed &&
        !isRegularFile(file)) {
      rc = SQLITE_CANTOPEN;
      return refuse(file, {StoreState::kNotAFile, std::string(texts::kNotARegularFile)});
    }
  }
  sqlite3* db = nullptr;
  const std::string uri = readOnlyURI(path) + (snapshot ? "&immutable=1" : "");
  rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  if (rc == SQLITE_OK) {
    // A file that is not a database only shows itself at the first read; the schema read
    // surfaces it here, as an opening failure.
    rc = sqlite3_exec(db, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      state = StoreState::kRead;
      return Database(db);
    }
  }
  Refusal refusal = db != nullptr ? sqliteRefusal(path, db, rc)
                                  : Refusal{StoreState::kFailed, std::string(texts::kUnknownError)};
  if (db != nullptr) sqlite3_close_v2(db);
  return refuse(path, refusal);
}

std::optional<Database> Database::open(const std::filesystem::path& path,
                                       std::vector<std::string>& problems, StoreState* state) {
  int rc = SQLITE_OK;
  std::string problem;
  StoreState found = StoreState::kFailed;
  std::optional<Database> db = attempt(path, rc, problem, found);
  if (!db) problems.push_back(std::move(problem));
  if (state != nullptr) *state = found;
  return db;
}

std::optional<Database> Database::openSnapshot(const std::filesystem::path& path,
                                               std::vector<std::string>& problems) {
  int rc = SQLITE_OK;
  std::string problem;
  StoreState state = StoreState::kFailed;
  std::optional<Database> db = attempt(path, rc, problem, state, /*snapshot=*/true);
  if (!db) problems.push_back(std::move(problem));
  return db;
}

std::optional<Database> Database::openWaitingOnce(const std::filesystem::path& path,
                                                  std::vector<std::string>& problems,
                                                  std::string_view busyLine) {
  int rc = SQLITE_OK;
  std::string problem;
  StoreState state = StoreState::kFailed;
  if (std::optional<Database> db = attempt(path, rc, problem, state)) return db;
  if ((rc & 0xff) != SQLITE_BUSY) {
    problems.push_back(std::move(problem));
    return std::nullopt;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  if (std::optional<Database> db = attempt(path, rc, problem, state)) return db;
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
