/*
 * Builds phone fixture stores: a call-history database and a chat database. openStore creates a
 * store's file and runs its schema only when the file did not exist yet. Each builder then inserts
 * rows as SQL text, quoting strings with sqlText, and closes the store. Every statement goes
 * through run, which aborts through fail on any SQLite error. No transaction wraps the inserts, so
 * each statement commits on its own.
 */
#include "testing/phone_stores.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zirta::testing {

// Besides the table, this inserts two version rows and switches the file to WAL journaling, which
// persists in the file. The start, answered and end columns are declared BLOB but receive text.
const char* const kGnomeCallsSchema =
    R"sql(CREATE TABLE _gom_version (version INTEGER);
CREATE TABLE 'calls' ('id' INTEGER PRIMARY KEY AUTOINCREMENT,'target' TEXT,'inbound' INTEGER,'start' BLOB,'answered' BLOB,'end' BLOB, 'protocol' TEXT);
INSERT INTO _gom_version VALUES (1), (2);
PRAGMA journal_mode = WAL;)sql";

// threads.last_read_id refers to messages before that table exists; SQLite accepts this because
// references are not resolved at creation. The UNIQUE constraints on users (username, type) and
// accounts (user_id, protocol) are what let the builders' INSERT OR IGNORE statements skip
// duplicates.
const char* const kChattySchema =
    R"sql(CREATE TABLE mime_type (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE);
CREATE TABLE files (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT, url TEXT NOT NULL UNIQUE, path TEXT, mime_type_id INTEGER REFERENCES mime_type(id), status INT, size INTEGER);
CREATE TABLE file_metadata (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, file_id INTEGER NOT NULL UNIQUE REFERENCES files(id) ON DELETE CASCADE, width INTEGER, height INTEGER, duration INTEGER);
CREATE TABLE users (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, username TEXT NOT NULL, alias TEXT, avatar_id INTEGER REFERENCES files(id), type INTEGER NOT NULL, UNIQUE (username, type));
CREATE TABLE accounts (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id), password TEXT, enabled INTEGER DEFAULT 0, protocol INTEGER NOT NULL, UNIQUE (user_id, protocol));
CREATE TABLE threads (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, alias TEXT, avatar_id INTEGER REFERENCES files(id), account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, type INTEGER NOT NULL, encrypted INTEGER DEFAULT 0, last_read_id INTEGER REFERENCES messages(id), visibility INT NOT NULL DEFAULT 0, notification INTEGER NOT NULL DEFAULT 1, UNIQUE (name, account_id, type));
CREATE TABLE thread_members (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, thread_id INTEGER NOT NULL REFERENCES threads(id) ON DELETE CASCADE, user_id INTEGER NOT NULL REFERENCES users(id), UNIQUE (thread_id, user_id));
CREATE TABLE messages (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL, thread_id INTEGER NOT NULL REFERENCES threads(id) ON DELETE CASCADE, sender_id INTEGER REFERENCES users(id), user_alias TEXT, body TEXT NOT NULL, body_type INTEGER NOT NULL, direction INTEGER NOT NULL, time INTEGER NOT NULL, status INTEGER, encrypted INTEGER DEFAULT 0, preview_id INTEGER REFERENCES files(id), subject TEXT, UNIQUE (uid, thread_id, body, time));
CREATE TABLE mm_messages (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, message_id INTEGER NOT NULL UNIQUE REFERENCES messages(id) ON DELETE CASCADE, account_id INTEGER NOT NULL REFERENCES accounts(id), protocol INTEGER NOT NULL, smsc TEXT, time_sent INTEGER, validity INTEGER, reference_number INTEGER);
CREATE TABLE message_files (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE, file_id INTEGER NOT NULL REFERENCES files(id), preview_id INTEGER REFERENCES files(id), UNIQUE (message_id, file_id));
PRAGMA user_version = 4;)sql";

namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  std::fprintf(stderr, "phone store: %s: %s\n", what.c_str(), sqlite3_errmsg(db));
  std::abort();
}

// Opens `db`, running `schema` first when the file is new.
sqlite3* openStore(const std::filesystem::path& db, const char* schema) {
  std::filesystem::create_directories(db.parent_path());
  const bool fresh = !std::filesystem::exists(db);
  sqlite3* handle = nullptr;
  if (sqlite3_open(db.c_str(), &handle) != SQLITE_OK) fail(handle, db.string());
  if (fresh && schema != nullptr &&
      sqlite3_exec(handle, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    fail(handle, schema);
  }
  return handle;
}

void run(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, sql);
}

std::string nullable(const std::optional<std::string>& text) {
  return text ? sqlText(*text) : "NULL";
}

}  // namespace

// Doubles each single quote: O'Brien becomes 'O''Brien'.
std::string sqlText(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// floor keeps the fraction non-negative even for negative input. For 90.5 the time part is
// 00:01:30.500000. The % keeps the microseconds field at six digits.
std::string gnomeCallsText(double seconds) {
  const double whole = std::floor(seconds);
  const time_t t = static_cast<time_t>(whole);
  tm utc{};
  gmtime_r(&t, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(std::lround((seconds - whole) * 1e6)) % 1000000);
  return text;
}

void execSql(const std::filesystem::path& db, const std::string& sql) {
  sqlite3* handle = openStore(db, nullptr);
  run(handle, sql);
  sqlite3_close(handle);
}

void addGnomeCalls(const std::filesystem::path& db, const std::vector<GnomeCall>& calls) {
  sqlite3* handle = openStore(db, kGnomeCallsSchema);
  for (const GnomeCall& call : calls) {
    std::optional<std::string> start = call.startText;
    // startText wins over start when both are given.
    if (!start && call.start) start = gnomeCallsText(*call.start);
    std::optional<std::string> answered;
    if (call.answered) answered = gnomeCallsText(*call.answered);
    // end receives the same value as start, and protocol is always 'tel'.
    run(handle, "INSERT INTO calls (target, inbound, start, answered, end, protocol) VALUES (" +
                    sqlText(call.target) + ", " + (call.inbound ? "1" : "0") + ", " +
                    nullable(start) + ", " + nullable(answered) + ", " + nullable(start) +
                    ", 'tel')");
  }
  sqlite3_close(handle);
}

void addChattyThreads(const std::filesystem::path& db, const std::vector<ChattyThread>& threads) {
  sqlite3* handle = openStore(db, kChattySchema);
  // A single own user, created at most once because of UNIQUE (username, type).
  run(handle, "INSERT OR IGNORE INTO users (username, type) VALUES ('+390000000000', 1)");
  for (const ChattyThread& thread : threads) {
    // One account per protocol; threads sharing a protocol share it.
    run(handle,
        "INSERT OR IGNORE INTO accounts (user_id, enabled, protocol) VALUES ((SELECT id FROM users "
        "WHERE username = '+390000000000'), 1, " +
            std::to_string(thread.protocol) + ")");
    // A thread repeating the name, account and type of an earlier one breaks the UNIQUE
    // constraint, and the build aborts.
    run(handle,
        "INSERT INTO threads (name, alias, account_id, type) VALUES (" + sqlText(thread.name) +
            ", " + (thread.alias.empty() ? "NULL" : sqlText(thread.alias)) +
            ", (SELECT id FROM accounts WHERE protocol = " + std::to_string(thread.protocol) +
            "), " + std::to_string(thread.type) + ")");
    // This reads the row id of the thread just inserted, before any message insert changes it.
    const int64_t threadId = sqlite3_last_insert_rowid(handle);
    std::vector<int64_t> ids;
    for (const ChattyMessage& m : thread.messages) {
      std::string sender = "NULL";
      if (!m.sender.empty()) {
        // The first insert of a username fixes its alias; later OR IGNORE inserts do not change
        // it.
        run(handle, "INSERT OR IGNORE INTO users (username, alias, type) VALUES (" +
                        sqlText(m.sender) + ", " +
                        (m.senderAlias.empty() ? "NULL" : sqlText(m.senderAlias)) + ", 1)");
        sender = "(SELECT id FROM users WHERE username = " + sqlText(m.sender) + ")";
      }
      // The uid is 16 random hex characters, so messages with the same body and time do not clash
      // on the UNIQUE constraint. The time is truncated toward zero.
      run(handle,
          "INSERT INTO messages (uid, thread_id, sender_id, body, body_type, direction, time) "
          "VALUES (hex(randomblob(8)), " +
              std::to_string(threadId) + ", " + sender + ", " + sqlText(m.body) + ", 1, " +
              std::to_string(m.direction) + ", " + std::to_string(static_cast<int64_t>(m.time)) +
              ")");
      ids.push_back(sqlite3_last_insert_rowid(handle));
    }
    std::optional<int64_t> lastRead = thread.lastReadId;
    // last_read_id becomes the id of the message at index firstUnread; an index past the last
    // message leaves it NULL. For example, firstUnread 2 with three messages uses ids[2].
    if (!lastRead && thread.firstUnread && *thread.firstUnread < ids.size()) {
      lastRead = ids[*thread.firstUnread];
    }
    if (lastRead) {
      run(handle, "UPDATE threads SET last_read_id = " + std::to_string(*lastRead) +
                      " WHERE id = " + std::to_string(threadId));
    }
  }
  sqlite3_close(handle);
}

}  // namespace zirta::testing
